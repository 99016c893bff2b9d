#!/usr/bin/python3
# A link that carries known traffic, for the sampler's end-to-end count.
# Runs inside inns.sh's private network namespace, where it makes the tun
# device <interface> unless it is there:
#
#   tunlink.py <interface> <netsampler> <libfaketime> <day> <minutes> <redial>
#
# It holds the device's descriptor, gives it an address and a peer, and
# minute by minute from 12:00 of <day> (UTC) runs <netsampler> with the
# clock stopped at that minute, after passing packets of known sizes both
# ways: written into the descriptor (the device receives them) and sent
# from a socket to the peer (the device sends them, read back from the
# descriptor). Before the sample of minute <redial> the device is gone (a
# sample without it), then made again, its counters from 0. On standard
# output: the bytes received and sent after the first sample, the sum of
# the packets' sizes. Each step checks that the kernel counted exactly
# those bytes (/proc/net/dev), so no packet of its own (IPv6, ICMP) is
# among them.
import fcntl
import os
import select
import socket
import struct
import subprocess
import sys

TUNSETIFF = 0x400454CA
IFF_TUN = 0x0001
IFF_NO_PI = 0x1000
HERE, PEER = "10.9.0.1", "10.9.0.2"
PORT_IN, PORT_OUT = 9999, 9998
UDP_IP = 28  # the IPv4 and UDP headers

interface, netsampler, libfaketime, day, minutes, redial = sys.argv[1:]
minutes, redial = int(minutes), int(redial)


def run(*command):
    subprocess.run(command, check=True)


def checksum(header):
    total = sum(struct.unpack("!10H", header))
    while total > 0xFFFF:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def incoming(size):
    """An IPv4 UDP packet of `size` bytes from the peer to the bound port."""
    payload = bytes(size - UDP_IP)
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, size, 0, 0, 64, socket.IPPROTO_UDP, 0,
                         socket.inet_aton(PEER), socket.inet_aton(HERE))
    header = header[:10] + struct.pack("!H", checksum(header)) + header[12:]
    udp = struct.pack("!HHHH", PORT_OUT, PORT_IN, size - 20, 0)
    return header + udp + payload


def bring_up():
    # No IPv6 on the device: its own solicitations would add sent bytes.
    ipv6 = f"/proc/sys/net/ipv6/conf/{interface}/disable_ipv6"
    if os.path.exists(ipv6):
        with open(ipv6, "w") as f:
            f.write("1\n")
    fd = os.open("/dev/net/tun", os.O_RDWR | os.O_NONBLOCK)
    fcntl.ioctl(fd, TUNSETIFF, struct.pack("16sH", interface.encode(), IFF_TUN | IFF_NO_PI))
    run("ip", "addr", "add", HERE, "peer", PEER, "dev", interface)
    run("ip", "link", "set", interface, "up")
    return fd


def kernel_counts():
    # /proc/net is the namespace's own (the /sys mounted is the machine's).
    with open("/proc/net/dev") as f:
        for line in f:
            name, _, fields = line.partition(":")
            if name.strip() == interface:
                fields = fields.split()
                return int(fields[0]), int(fields[8])
    sys.exit(f"no {interface} in /proc/net/dev")


def drain(fd):
    while select.select([fd], [], [], 0.2)[0]:
        try:
            os.read(fd, 65536)
        except BlockingIOError:
            break


def sample(minute):
    env = dict(os.environ, LD_PRELOAD=libfaketime, FAKETIME=f"{day} 12:{minute:02d}:00",
               FAKETIME_DONT_FAKE_MONOTONIC="1", FAKETIME_DONT_RESET="1")
    subprocess.run([netsampler], check=True, env=env)


with open("/proc/net/dev") as f:
    if not any(line.partition(":")[0].strip() == interface for line in f):
        run("ip", "tuntap", "add", "dev", interface, "mode", "tun")
listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
fd = bring_up()
listener.bind((HERE, PORT_IN))
listener.setblocking(False)
since_up = [0, 0]  # what the device counted since it was made
total = [0, 0]  # after the first sample
for minute in range(minutes + 1):
    if minute == redial:
        os.close(fd)
        run("ip", "link", "del", interface)
        sample(minute)  # no device: a failed reading
        run("ip", "tuntap", "add", "dev", interface, "mode", "tun")
        fd = bring_up()
        since_up = [0, 0]
        continue
    if minute > 0:
        # Less after the redial than before it, so that the counters are
        # seen to restart; sizes from 29 to 1500 bytes.
        packets = 40 if minute < redial else 7
        for k in range(packets):
            size_in = 29 + (minute * 131 + k * 977) % 1472
            size_out = 29 + (minute * 89 + k * 613) % 1472
            os.write(fd, incoming(size_in))
            sender.sendto(bytes(size_out - UDP_IP), (PEER, PORT_OUT))
            since_up[0] += size_in
            since_up[1] += size_out
            total[0] += size_in
            total[1] += size_out
        drain(fd)
        while True:
            try:
                listener.recv(65536)
            except BlockingIOError:
                break
    counted = list(kernel_counts())
    if counted != since_up:
        sys.exit(f"minute {minute}: the kernel counted {counted}, the packets make {since_up}")
    sample(minute)
print(total[0], total[1])
