#!/usr/bin/env bash
# Installs the library to a fresh prefix, checks what it exports and what a client
# finds there (the versioned library, the umbrella header, the CMake package and
# the pkg-config file), builds the example client from the installed prefix alone,
# through find_package and through pkg-config, and runs both on a simulated device.
#   check-installed.sh BUILD_DIR SOURCE_DIR WORK_DIR [extra compiler flags [C++ compiler]]
# A sanitized library needs the example built by the same compiler with the same flags.
set -euo pipefail
build=$1 src=$2 work=$3 flags=${4:-} cxx=${5:-}
trap 'echo "failed at line $LINENO"; [ -f "$work/out.txt" ] && cat "$work/out.txt"' ERR
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --component OvtSdk --prefix "$prefix" >/dev/null
lib=$prefix/lib/libOvtSdkCpp.so

# What a client finds in the prefix: one version everywhere, the soname its major.
for f in include/OrvelVantrik/OvtSdkCpp.h lib/cmake/OvtSdkCpp/OvtSdkCppConfig.cmake \
         lib/cmake/OvtSdkCpp/OvtSdkCppConfigVersion.cmake lib/pkgconfig/OvtSdkCpp.pc; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$prefix/lib/cmake/OvtSdkCpp/OvtSdkCppConfigVersion.cmake")
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
[ -n "$version" ] && [ "$(pkg-config --modversion OvtSdkCpp)" = "$version" ]
readelf -d "$lib" >"$work/dynamic.txt"
grep -q "Library soname: \[libOvtSdkCpp.so.${version%%.*}\]" "$work/dynamic.txt"
readelf -d "$prefix/lib/libOvtSdkCommon.so" | grep -q "Library soname: \[libOvtSdkCommon.so.${version%%.*}\]"

# Exports: every public name, and nothing but the public names and the type
# information and virtual tables of public classes.
nm -D --defined-only -C "$lib" | cut -d' ' -f3- | sed 's/\[abi:cxx11\]//g' >"$work/exports.txt"
stray=$(grep -v -E '^(OrvelVantrik::|typeinfo for OrvelVantrik::|typeinfo name for OrvelVantrik::|vtable for OrvelVantrik::)' "$work/exports.txt" || true)
if [ -n "$stray" ]; then
  echo "exported beyond the public interface:"; echo "$stray"; exit 1
fi
missing=0
while read -r name; do
  [ -z "$name" ] && continue
  if ! grep -q -F -e "$name(" "$work/exports.txt"; then echo "not exported: $name"; missing=1; fi
done <"$src/devsvc/examples/expected-exports.txt"
[ $missing = 0 ]
# The program's one import must be there by its exact name. (grep reads the whole
# list: with -q it may stop early, nm then dies of a closed pipe and pipefail fails.)
nm -D --defined-only "$lib" >"$work/mangled.txt"
grep -q ' _ZN12OrvelVantrik6System17SystemInformation23MachineUniqueIdentifierB5cxx11Ev$' "$work/mangled.txt"

# Each installed header stands alone, warning-free in C++17 and C++20.
for header in "$prefix"/include/OrvelVantrik/*.h; do
  for std in c++17 c++20; do
    echo "#include <OrvelVantrik/$(basename "$header")>" |
      ${cxx:-c++} -std=$std -Wall -Wextra -pedantic -Werror -fsyntax-only -I"$prefix/include" -x c++ - ||
      { echo "$(basename "$header") does not stand alone in $std"; exit 1; }
  done
done
# The byte-order functions beside the C library's macros of the same names (glibc
# makes htons & co. macros when optimising): called parenthesised, as the header
# says, they are the library's in either include order.
for order in "netinet/in.h OrvelVantrik/RemoteSockets.h" "OrvelVantrik/RemoteSockets.h netinet/in.h"; do
  {
    for h in $order; do echo "#include <$h>"; done
    cat <<'CPP'
namespace RS = OrvelVantrik::RemoteSockets;
int main()
{
    return (RS::htons)(0x1234) == 0x3412 && (RS::ntohs)(0x3412) == 0x1234 && (RS::htonl)(0x12345678u) == 0x78563412u &&
                   (RS::ntohl)(0x78563412u) == 0x12345678u && htons(0x1234) == 0x3412
               ? 0
               : 1;
}
CPP
  } >"$work/byteorder.cpp"
  # shellcheck disable=SC2046,SC2086
  ${cxx:-c++} -std=c++20 -O2 $flags -Wall -Wextra -Werror "$work/byteorder.cpp" $(pkg-config --cflags --libs OvtSdkCpp) \
    -Wl,-rpath,"$(pkg-config --variable=libdir OvtSdkCpp)" -o "$work/byteorder"
  # (they answer only where remote sockets are on)
  mkdir -p "$work/byteorder-device"
  PELAGOR_DEVICE_ROOT=$work/byteorder-device "$prefix/bin/ovtdevice" remotesockets on
  PELAGOR_DEVICE_ROOT=$work/byteorder-device "$work/byteorder" || { echo "byte order wrong with $order"; exit 1; }
done

# The example sees only the installed prefix: through find_package(OvtSdkCpp) ...
cmake -S "$src/devsvc/examples" -B "$work/example" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  ${cxx:+-DCMAKE_CXX_COMPILER="$cxx"} -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/example" >/dev/null
if grep -q -e "$src/devsvc/include" -e "$build/devsvc/libOvtSdkCpp" -e "$build/devsvc/simcommon" "$work/example/build.ninja"; then
  echo "the example was built against the source tree"; exit 1
fi
# ... and through pkg-config (the run path is the client's own choice).
# shellcheck disable=SC2046,SC2086
${cxx:-c++} -std=c++20 $flags "$src/devsvc/examples/ovtsdk_example.cpp" $(pkg-config --cflags --libs OvtSdkCpp) \
  -Wl,-rpath,"$(pkg-config --variable=libdir OvtSdkCpp)" -o "$work/example/ovtsdk_example_pc"

export PELAGOR_DEVICE_ROOT=$work/device
mkdir -p "$PELAGOR_DEVICE_ROOT"
"$prefix/bin/ovtdevice" plug COM1 --name "Built-in port"
"$prefix/bin/ovtdevice" set system MachineUniqueIdentifier "OVT-00000000042-M4K2"
"$work/example/ovtsdk_example" --wait 60 >"$work/out.txt" &
pid=$!
for _ in $(seq 600); do grep -q '^listening' "$work/out.txt" && break; sleep 0.1; done
grep -q '^listening' "$work/out.txt"
"$prefix/bin/ovtdevice" plug COM7
wait $pid
cat "$work/out.txt"
grep -q '^port COM1:: Built-in port$' "$work/out.txt"
grep -q '^Unique Identifier: OVT-00000000042-M4K2$' "$work/out.txt"
grep -q '^arrived: COM7:$' "$work/out.txt"

# A remote socket carried by the simulated remote-port driver to an echo server on
# this machine's loopback (a free port, bounded waits).
"$prefix/bin/ovtdevice" remotesockets on
/usr/bin/python3 - "$work/echo-port" <<'PY' &
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
s.settimeout(60)
open(sys.argv[1] + ".tmp", "w").write(str(s.getsockname()[1]))
import os; os.rename(sys.argv[1] + ".tmp", sys.argv[1])
c, _ = s.accept()
c.settimeout(60)
data = c.recv(64)
c.sendall(data)
c.close()
PY
echo_pid=$!
for _ in $(seq 600); do [ -f "$work/echo-port" ] && break; sleep 0.1; done
timeout 120 "$work/example/ovtsdk_example" --echo "$(cat "$work/echo-port")" >"$work/out.txt"
wait $echo_pid
cat "$work/out.txt"
grep -q '^echoed: echo me$' "$work/out.txt"

# The LED the example blinked (the one built through pkg-config): its colours are
# recorded in the device, where the tool shows them.
timeout 120 "$work/example/ovtsdk_example_pc" --signal >"$work/out.txt"
cat "$work/out.txt"
grep -q '^led Status: blinked Green$' "$work/out.txt"
"$prefix/bin/ovtdevice" show >"$work/show.txt"
grep -q '^led.Status.Timeline=.*=Green;.*=Off;.*=Green;' "$work/show.txt"
grep -q '^tone: 880 Hz for 250 ms$' "$work/out.txt"
grep -q '^sound.Tones=880Hz/250ms/60;$' "$work/show.txt"
# A scan made with the tool reaches the example's scan listener in its own process.
"$work/example/ovtsdk_example" --scan 60 >"$work/out.txt" &
pid=$!
for _ in $(seq 600); do grep -q '^scanning' "$work/out.txt" && break; sleep 0.1; done
grep -q '^scanning' "$work/out.txt"
"$prefix/bin/ovtdevice" scan 4006381333931 11
wait $pid
cat "$work/out.txt"
grep -q '^scanned: EAN 13: 4006381333931$' "$work/out.txt"
