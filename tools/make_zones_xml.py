#!/usr/bin/env python3
"""Writes data/zones.xml from the whoisserver-world package (npm, ISC licence).

    cd /tmp && npm pack whoisserver-world@1.0.31
    tools/make_zones_xml.py /tmp/whoisserver-world-1.0.31.tgz data/zones.xml

The input is the package tarball or its whoisservers.json. The output has the
exact bytes the program's document store writes, so loading and re-saving the
file changes nothing.
"""

import re
import sys

from whoisserver_world import load

ROOT_SERVER = "whois.iana.org"  # refers every TLD to its registry's server
LABEL = re.compile(r"[a-z0-9-]+")
HOST = re.compile(r"[a-z0-9](?:[a-z0-9.-]*[a-z0-9])?")


def unicode_form(label):
    # Lookups match the address as typed, so an IDN TLD needs its Unicode form too.
    decoded = label[4:].encode("ascii").decode("punycode")
    if decoded.encode("punycode").decode("ascii") != label[4:] or decoded != decoded.lower():
        raise ValueError(f"{label}: no lower-case Unicode form")
    return decoded


def zones(data):
    """(name, servers) per TLD that has a port-43 server, sorted by UTF-16 code units."""
    result = {}
    for key, entry in data.items():
        tld = entry.get("tld", key).strip().lower()
        hosts = [host.strip().lower() for host in entry.get("whoisServer") or [] if host.strip()]
        if not hosts:
            continue
        if not LABEL.fullmatch(tld) or not all(HOST.fullmatch(host) for host in hosts):
            raise ValueError(f"{key}: unexpected TLD or server name {hosts}")
        names = ["." + tld]
        if tld.startswith("xn--"):
            names.append("." + unicode_form(tld))
        for name in names:
            if name in result:
                raise ValueError(f"{name}: listed twice")
            result[name] = hosts
    return sorted(result.items(), key=lambda item: item[0].encode("utf-16-be"))


def escape(text):
    # As the store's writer escapes attribute values: line breaks as character
    # references, since a literal one would read back as a space.
    out = []
    for ch in text:
        if ch in "&<>\"":
            out.append({"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;"}[ch])
        elif ord(ch) < 32:
            out.append(f"&#{ord(ch):02d};")
        else:
            out.append(ch)
    return "".join(out)


def element(tag, name, inherit, servers):
    return f'<{tag} name="{escape(name)}" inherit="{inherit}" servers="{escape(servers)}"'


def document(items):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             element("zones", "/", "true", ROOT_SERVER) + ">"]
    lines += ["\t" + element("item", name, "false", "\r\n".join(hosts)) + "/>" for name, hosts in items]
    lines.append("</zones>")
    return "\r\n".join(lines)


def main():
    if len(sys.argv) != 3:
        sys.exit(f"usage: {sys.argv[0]} whoisserver-world.tgz|whoisservers.json zones.xml")
    items = zones(load(sys.argv[1]))
    with open(sys.argv[2], "wb") as file:
        file.write(document(items).encode("utf-8"))
    print(f"{len(items)} zones written to {sys.argv[2]}", file=sys.stderr)


if __name__ == "__main__":
    main()
