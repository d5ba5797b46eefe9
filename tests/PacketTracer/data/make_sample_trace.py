#!/usr/bin/env python3
"""Writes the sample trace files used by the packet tracer's tests and the
installation's example: a small CBR-over-UDP run with OSPF and AODV control
traffic, queue events and a fragmented datagram."""
import random
import sys

PROTOCOLS = [(1, "cbr"), (6, "tcp"), (17, "udp"), (89, "ospfv2"), (100, "ipv4"),
             (120, "aodv"), (200, "mac802_3")]


def record(rng, i, t):
    kind = i % 7
    node = 1 + (i * 3) % 5
    src, dst = 1 + i % 5, 1 + (i + 2) % 5
    ip = lambda n: "192.0.0.%d" % n
    if kind == 5:  # OSPF hello, a control record
        body = ("<ipv4> 4 5 192 64 %d <flags> 0 0 0</flags> 0 1 89 0 %s 224.0.0.5</ipv4>"
                "<ospfv2> 2 1 44 %s 0.0.0.0</ospfv2>" % (i % 65536, ip(src), ip(src)))
        return node, 100, t, src, i, 89, body
    if kind == 6:  # AODV route error with two unreachable destinations
        body = ("<ipv4> 4 5 0 60 %d <flags> 0 0 0</flags> 0 1 17 0 %s 255.255.255.255</ipv4>"
                "<udp> 654 654 40 0</udp>"
                "<aodv> 3 0 <destinations> %s %d %s %d</destinations></aodv>"
                % (i % 65536, ip(src), ip(dst), i, ip(1 + (dst % 5)), i + 1))
        return node, 100, t, src, i, 120, body
    frag = 1 if i % 41 == 0 else 0
    body = ("<ipv4> 4 5 0 552 %d <flags> 0 0 %d</flags> 0 64 17 0 %s %s</ipv4>"
            "<udp> 1024 1024 532 0</udp><cbr> %d 512 %.6f</cbr>"
            % (i % 65536, frag, ip(src), ip(dst), i, t))
    return node, 17 if kind % 2 else 100, t, src, i, 1, body


def write(path, count, seed=7, crlf=False, queue=True, multiline=False):
    rng = random.Random(seed)
    nl = "\r\n" if crlf else "\n"
    out = ['<?xml version="1.0" encoding="UTF-8"?>', "<trace_file>", "<head>",
           "<scenario>tracer-sample</scenario>", "<version>5.1</version>",
           "<comments>Sample run: CBR over UDP with OSPFv2 and AODV</comments>", "</head>", "<body>"]
    out += ["<protocol_map>%d %s</protocol_map>" % p for p in PROTOCOLS]
    t = 0.0
    for i in range(count):
        t += rng.randint(1, 5000) / 1e6
        node, tp, tt, orig, msg, op, body = record(rng, i, t)
        if queue and i % 3 == 1:
            action = "<action> %d <queue> %d %d</queue></action>" % (2 + i % 2, i % 3, i % 4)
        else:
            action = "<action> %d %d</action>" % (i % 2, 1 + i % 3)
        hdr = "<rechdr> %d %d %.9f %d %d %d %s</rechdr>" % (node, tp, tt, orig, msg, op, action)
        sep = nl if multiline and i % 4 == 0 else ""
        out.append("<rec>%s%s<recbody>%s</recbody></rec>" % (hdr, sep, body))
    out += ["</body>", "</trace_file>", ""]
    with open(path, "w", newline="") as f:
        f.write(nl.join(out))


if __name__ == "__main__":
    write(sys.argv[1], int(sys.argv[2]), crlf=len(sys.argv) > 3 and sys.argv[3] == "crlf",
          multiline=len(sys.argv) > 3 and sys.argv[3] == "multiline")
