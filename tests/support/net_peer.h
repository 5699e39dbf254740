#pragma once
// A scripted network peer for tests: one UDP socket on 127.0.0.1 that sends
// crafted datagrams to the engine and reads what the engine sends, byte by
// byte. Every read waits through poll with a deadline.

#include <cstdint>
#include <optional>
#include <vector>

#include <netinet/in.h>

using PeerBytes = std::vector<uint8_t>;

class FNetPeer
{
public:
	FNetPeer();
	~FNetPeer();
	FNetPeer(const FNetPeer &) = delete;
	FNetPeer &operator=(const FNetPeer &) = delete;

	// The local port, in host order, and the address the engine sees.
	int Port() const { return LocalPort; }
	sockaddr_in Address() const;

	// Sends the bytes as one datagram to the port on 127.0.0.1.
	void Send(const PeerBytes &bytes, int port) const;
	// Sends a game packet the way the engine's transport does when it
	// compresses: byte 0 with 0x04, then the zlib stream of bytes 1...
	void SendCompressed(const PeerBytes &packet, int port) const;

	// The next datagram, waiting at most timeoutMs; none at the deadline.
	std::optional<PeerBytes> Receive(int timeoutMs = 2000) const;
	// Every datagram waiting now or within waitMs.
	std::vector<PeerBytes> ReceiveAll(int waitMs = 50) const;

private:
	int Socket = -1;
	int LocalPort = 0;
};

// A game packet from a datagram: flag 0x04 means bytes 1.. are inflated.
PeerBytes NetDecode(const PeerBytes &datagram);
// A port on 127.0.0.1 that nothing was bound to a moment ago.
int NetFreePort();
