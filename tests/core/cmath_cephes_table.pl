#!/usr/bin/perl
# Writes cmath_cephes_table.inc: arguments and results of the Cephes
# library's own double-precision routines (Debian's libmath-cephes-perl),
# bit for bit, for cmath_test.cpp to compare against. Run it by hand after
# changing the argument sets:
#
#   perl tests/core/cmath_cephes_table.pl tests/core/cmath_cephes_table.inc
#
# Arguments stay away from the reported-error cases: the packaged library
# was built to return infinities where the engine reports overflow and
# underflow, its error messages name its own wrappers, and its sqrt (used
# inside asin and acos) is the correctly rounded one. cmath_test.cpp
# covers those cases itself.

use strict;
use warnings;
use Math::Cephes ();
use POSIX ();

my $out = shift or die "usage: $0 output.inc\n";
srand(20240611);

sub bits { unpack("Q<", pack("d<", $_[0])) }
sub frombits { unpack("d<", pack("Q<", $_[0])) }
sub nextup { my $x = shift; return frombits(bits($x) + ($x >= 0 ? 1 : -1)) if $x != 0; return frombits(1); }
sub nextdown { my $x = shift; return -nextup(-$x); }
sub around { my @r; for my $x (@_) { push @r, nextdown($x), $x, nextup($x); } return @r; }
sub uni { my ($lo, $hi) = @_; $lo + rand() * ($hi - $lo) }
sub loguni { my ($lo, $hi) = @_; exp(log($lo) + rand() * (log($hi) - log($lo))) }
sub sgn { rand() < 0.5 ? -$_[0] : $_[0] }

my $PI = 3.14159265358979323846;
my $MAXLOG = 7.09782712893383996843E2;
my $MINLOG = -7.451332191019412076235E2;
my $LOGE2 = 6.93147180559945309417E-1;
my $RANDOM = 700;

my @rows;
sub row1 { my ($name, $fn, @args) = @_; push @rows, [$name, $_, 0, $fn->($_)] for @args; }

# Circular functions: octant boundaries, tiny and denormal arguments, the
# edge of the precision-loss limit, and spreads over small and large ranges.
my @octants = map { $_ * $PI / 4 } grep { $_ } -40 .. 40;
my @trig = (around(@octants), around(1e-8, -1e-8, 1073741823.5), 5e-324, -5e-324, 2.2250738585072014e-308, 1e-300,
	1073741824, -1073741824, 1e9, 123456789.123);
push @trig, sgn(uni(0, 1)) for 1 .. $RANDOM / 4;
push @trig, uni(-10, 10) for 1 .. $RANDOM / 4;
push @trig, uni(-1000, 1000) for 1 .. $RANDOM / 4;
push @trig, sgn(loguni(1e-10, 1e9)) for 1 .. $RANDOM / 4;
for my $name (qw(sin cos tan cot)) {
	no strict 'refs';
	row1($name, \&{"Math::Cephes::$name"}, @trig);
}

# Inverse circular functions: the branch points 0.5 and 0.625, the ends of
# the domain and the small-argument cut-off.
my @inv = (around(0.5, -0.5, 0.625, -0.625, 1e-8, -1e-8), 1, -1, nextdown(1), nextup(-1), 5e-324, -1e-300);
push @inv, uni(-1, 1) for 1 .. $RANDOM * 3 / 4;
push @inv, sgn(loguni(1e-12, 1)) for 1 .. $RANDOM / 4;
row1('asin', \&Math::Cephes::asin, @inv);
row1('acos', \&Math::Cephes::acos, @inv);

my $T3P8 = 2.41421356237309504880;
my @atan = (around(0.66, -0.66, $T3P8, -$T3P8), 1, -1, 1e300, -1e300, 5e-324, 1e-8);
push @atan, sgn(loguni(1e-10, 1e10)) for 1 .. $RANDOM;
row1('atan', \&Math::Cephes::atan, @atan);

# atan2 over all four quadrants and near the axes.
for (1 .. $RANDOM) {
	my ($y, $x) = (uni(-10, 10), uni(-10, 10));
	($y, $x) = (sgn(loguni(1e-300, 1e-10)), sgn(1)) if rand() < 0.1;
	($y, $x) = (sgn(1), sgn(loguni(1e-300, 1e-10))) if rand() < 0.1;
	push @rows, ['atan2', $y, $x, Math::Cephes::atan2($y, $x)];
}

# Exponential up to the overflow and underflow limits, and across the
# rounding points of the reduction.
my @exp = (around($MAXLOG - 1e-9, $MINLOG + 1e-9, 0.5 * $LOGE2, -0.5 * $LOGE2, 1, -1), 0, 1e-300, -1e-300, $MAXLOG, $MINLOG);
push @exp, uni(-5, 5) for 1 .. $RANDOM / 2;
push @exp, uni($MINLOG, $MAXLOG) for 1 .. $RANDOM / 2;
row1('exp', \&Math::Cephes::exp, @exp);

# Logarithms: denormals, the largest double, around 1 and both forms'
# ranges of the exponent.
my @log = (around(1, 2, 0.5, 0.25, 4, 8, 0.125, 0.70710678118654752440, 1.4142135623730951), 5e-324, 1e-310,
	1.7976931348623157e308, 1 + 1e-10, 1 - 1e-10, 10, 100, 0.1);
push @log, uni(0.5, 2) for 1 .. $RANDOM / 3;
push @log, loguni(0.1, 10) for 1 .. $RANDOM / 3;
push @log, loguni(1e-307, 1e308) for 1 .. $RANDOM / 3;
row1('log', \&Math::Cephes::log, @log);
row1('log10', \&Math::Cephes::log10, @log);

# Hyperbolic functions across their branch points.
my @hyp = (around(1, -1, 0.625, -0.625, $MAXLOG - $LOGE2, -($MAXLOG - $LOGE2), 0.5 * $MAXLOG, $MAXLOG + $LOGE2 - 1e-9),
	1e-300, -5e-324);
push @hyp, uni(-2, 2) for 1 .. $RANDOM / 2;
push @hyp, uni(-709, 709) for 1 .. $RANDOM / 2;
row1('sinh', \&Math::Cephes::sinh, @hyp);
row1('cosh', \&Math::Cephes::cosh, @hyp);
row1('tanh', \&Math::Cephes::tanh, @hyp);

# Powers: the general path, results near 1 (the series), negative bases
# with integer exponents, integer bases (repeated squaring below 32768),
# infinite and zero results from large exponents, and denormal results.
my @pow = ([2.5, 1.7], [0.5, 1050.5], [3.5, -580.25], [2, 1023.99], [2, -1074], [2, -1075.5], [10, 308.25], [10, -323.5],
	[1.0000001, 0.5], [0.9999, 3], [1 + 1e-12, 1e6], [-2, 3], [-2, -3], [-0.5, 1075], [-3, 40000], [-1.5, 2e5],
	[-1, 32767], [-1, 32768], [2, -32767], [2, -32768], [3, -20], [1e300, 1.5], [1e-300, -1.5], [1e-300, 1.5], [5, 0.5], [0.25, -0.5]);
for (1 .. $RANDOM) {
	my $x = rand() < 0.2 ? -int(uni(1, 30)) - (rand() < 0.5 ? 0 : 0.5) : loguni(1e-3, 1e3);
	my $y = rand() < 0.3 ? int(uni(-60, 60)) : uni(-60, 60);
	$y = int($y) if $x < 0;
	next if $y == 0 || $y == 1;
	push @pow, [$x, $y];
}
push @pow, [uni(0.999, 1.001), uni(-1, 1)] for 1 .. $RANDOM / 10;
push @pow, [loguni(1e-3, 1e3), sgn(loguni(100, 5000))] for 1 .. $RANDOM / 10;
push @rows, ['pow', $_->[0], $_->[1], Math::Cephes::pow($_->[0], $_->[1])] for @pow;

# Integer powers below the overflow report, including denormal results.
my @powi = ([2, -1074], [2, 1023], [0.5, 1074], [-2, 1023], [-2, -1073], [3, -600], [1.0000001, 100000000], [-1.5, -7]);
for (1 .. $RANDOM) {
	my ($x, $n) = (sgn(loguni(1e-3, 1e3)), int(uni(-200, 200)));
	next if $n * log(abs($x)) > $MAXLOG - 1;
	push @powi, [$x, $n];
}
push @rows, ['powi', $_->[0], $_->[1], Math::Cephes::powi($_->[0], $_->[1])] for @powi;

open(my $fh, '>', $out) or die "$out: $!\n";
print $fh "// Generated by cmath_cephes_table.pl from the Cephes library; do not edit.\n";
print $fh "// function, argument bits, second argument bits (pow, atan2) or exponent (powi), result bits\n";
for my $r (@rows) {
	my ($name, $x, $y, $z) = @$r;
	my $second = $name eq 'powi' ? sprintf("%d", $y) : sprintf("0x%016x", bits($y));
	printf $fh "CEPHES(%s, 0x%016x, %s, 0x%016x)\n", $name, bits($x), $second, bits($z);
}
close($fh) or die "$out: $!\n";
printf STDERR "%d rows\n", scalar @rows;
