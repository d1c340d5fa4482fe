"""Reads the whoisserver-world package (npm, ISC licence) that the data files come from."""

import json
import sys
import tarfile


def load(path):
    """The server list from the package tarball or from its whoisservers.json."""
    if path.endswith((".tgz", ".tar.gz")):
        with tarfile.open(path) as archive:
            package = json.load(archive.extractfile("package/package.json"))
            servers = json.load(archive.extractfile("package/whoisservers.json"))
        print(f"{package['name']} {package['version']} ({package.get('license')})", file=sys.stderr)
        return servers
    with open(path, encoding="utf-8") as file:
        return json.load(file)
