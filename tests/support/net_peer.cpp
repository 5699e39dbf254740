/*
 * Wraps one UDP socket bound to the loopback address, on a port the system picks. Sends go to any
 * loopback port, and receives poll with a timeout. The helpers copy the engine transport's
 * compression flag 0x04 in both directions. PeerBindLoopback serves both the FNetPeer constructor
 * and NetFreePort, which binds, reads the port and closes at once.
 */
#include "support/net_peer.h"

#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <zlib.h>

namespace
{

int PeerBindLoopback(int *port)
{
	const int s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
	if (s == -1)
		throw std::runtime_error("net peer: no socket");
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// Port 0 lets the kernel choose; getsockname then reads the chosen port back.
	address.sin_port = 0;
	if (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == -1)
	{
		// The socket is closed before throwing, so a failed bind leaks no descriptor.
		close(s);
		throw std::runtime_error("net peer: cannot bind");
	}
	socklen_t length = sizeof(address);
	getsockname(s, reinterpret_cast<sockaddr *>(&address), &length);
	*port = ntohs(address.sin_port);
	return s;
}

} // namespace

FNetPeer::FNetPeer()
{
	Socket = PeerBindLoopback(&LocalPort);
}

FNetPeer::~FNetPeer()
{
	close(Socket);
}

sockaddr_in FNetPeer::Address() const
{
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	address.sin_port = htons(uint16_t(LocalPort));
	return address;
}

void FNetPeer::Send(const PeerBytes &bytes, int port) const
{
	sockaddr_in to = {};
	to.sin_family = AF_INET;
	to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	to.sin_port = htons(uint16_t(port));
	sendto(Socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
}

void FNetPeer::SendCompressed(const PeerBytes &packet, int port) const
{
	// The packet must be non-empty, since byte 0 is copied raw. The buffer is twice the payload
	// plus 64, more than zlib needs for its worst case.
	PeerBytes out(packet.size() * 2 + 64);
	uLongf size = uLongf(out.size() - 1);
	// On entry size is the room left after byte 0; on return it is the compressed length, hence
	// the resize to size + 1.
	compress2(out.data() + 1, &size, packet.data() + 1, uLong(packet.size() - 1), 9);
	out[0] = packet[0] | 0x04;
	out.resize(size + 1);
	Send(out, port);
}

std::optional<PeerBytes> FNetPeer::Receive(int timeoutMs) const
{
	pollfd fd = {Socket, POLLIN, 0};
	if (poll(&fd, 1, timeoutMs) <= 0)
		return std::nullopt;
	// 65536 bytes holds any UDP datagram; the vector is then cut to the received length.
	PeerBytes bytes(65536);
	const ssize_t c = recv(Socket, bytes.data(), bytes.size(), 0);
	if (c < 0)
		return std::nullopt;
	bytes.resize(size_t(c));
	return bytes;
}

std::vector<PeerBytes> FNetPeer::ReceiveAll(int waitMs) const
{
	std::vector<PeerBytes> all;
	// Stops at the first wait of waitMs that brings nothing.
	while (std::optional<PeerBytes> bytes = Receive(waitMs))
		all.push_back(*bytes);
	return all;
}

PeerBytes NetDecode(const PeerBytes &datagram)
{
	// Empty and uncompressed datagrams pass through unchanged.
	if (datagram.empty() || (datagram[0] & 0x04) == 0)
		return datagram;
	// Inflation is capped at 14000 bytes; anything larger fails to uncompress and throws.
	PeerBytes packet(14000);
	uLongf size = uLongf(packet.size() - 1);
	if (uncompress(packet.data() + 1, &size, datagram.data() + 1, uLong(datagram.size() - 1)) != Z_OK)
		throw std::runtime_error("net peer: packet does not inflate");
	packet[0] = datagram[0] & ~0x04;
	packet.resize(size + 1);
	return packet;
}

int NetFreePort()
{
	int port;
	// The port is free only as the socket closes; anything may bind it afterwards.
	close(PeerBindLoopback(&port));
	return port;
}
