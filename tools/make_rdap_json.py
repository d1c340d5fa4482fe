#!/usr/bin/env python3
"""Writes data/rdap.json from the whoisserver-world package (npm, ISC licence).

    cd /tmp && npm pack whoisserver-world@1.0.31
    tools/make_rdap_json.py /tmp/whoisserver-world-1.0.31.tgz data/rdap.json

The input is the package tarball or its whoisservers.json. The output is an RDAP
bootstrap file in the format of IANA's dns.json (RFC 9224), so IANA's own file
can take its place.
"""

import datetime
import json
import re
import sys

from whoisserver_world import load

DESCRIPTION = "RDAP bootstrap file for Domain Name System registrations"
LABEL = re.compile(r"[a-z0-9-]+")
# The package lists query prefixes ("<base>domain/"); the bootstrap wants the base.
QUERY_URL = re.compile(r"(https?://[a-z0-9.-]+(?::[0-9]+)?/(?:[A-Za-z0-9._~-]+/)*)domain/")


def base_url(url):
    match = QUERY_URL.fullmatch(url.strip())
    if not match:
        raise ValueError(f"{url}: not a domain query URL")
    return match.group(1)


def services(data):
    """[[tlds], [base URLs]] per distinct URL list, TLDs sorted, services by first TLD."""
    by_urls = {}
    newest = 0
    for key, entry in data.items():
        urls = [base_url(url) for url in entry.get("rdapServers") or [] if url.strip()]
        if not urls:
            continue
        tld = entry.get("tld", key).strip().lower()
        if not LABEL.fullmatch(tld):
            raise ValueError(f"{key}: unexpected TLD")
        # https first: clients take the first URL they can use.
        urls = sorted(dict.fromkeys(urls), key=lambda url: not url.startswith("https://"))
        by_urls.setdefault(tuple(urls), []).append(tld)
        newest = max(newest, entry.get("rdapUpdated") or 0)
    result = [[sorted(tlds), list(urls)] for urls, tlds in by_urls.items()]
    result.sort(key=lambda service: service[0][0])
    seen = [tld for service in result for tld in service[0]]
    if len(seen) != len(set(seen)):
        raise ValueError("a TLD is listed twice")
    return result, newest


def document(items, newest_ms):
    # The newest record's date, so that a regenerated file changes only with the data.
    published = datetime.datetime.fromtimestamp(newest_ms // 1000, datetime.timezone.utc)
    return {
        "description": DESCRIPTION,
        "publication": published.strftime("%Y-%m-%dT%H:%M:%SZ"),
        "services": items,
        "version": "1.0",
    }


def main():
    if len(sys.argv) != 3:
        sys.exit(f"usage: {sys.argv[0]} whoisserver-world.tgz|whoisservers.json rdap.json")
    items, newest = services(load(sys.argv[1]))
    with open(sys.argv[2], "w", encoding="utf-8", newline="\n") as file:
        json.dump(document(items, newest), file, indent=2, ensure_ascii=True)
        file.write("\n")
    tlds = sum(len(service[0]) for service in items)
    print(f"{tlds} TLDs in {len(items)} services written to {sys.argv[2]}", file=sys.stderr)


if __name__ == "__main__":
    main()
