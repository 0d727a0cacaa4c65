#!/usr/bin/python3
"""Loopback HTTPS server of the updater tests: the version list, packages and broken replies.

Usage: https_server.py ROOT CERT KEY
Prints the port on its first line, then serves until killed. Every request path is appended to
ROOT/requests.log. Routes:
  /demo/UpList.php?...  ROOT/uplist.txt (404 when absent)
  /files/NAME           ROOT/NAME
  /cut/NAME             ROOT/NAME announced whole, cut after half and the connection closed
  anything else         404 with an HTML page
"""
import http.server
import os
import posixpath
import ssl
import sys

root, cert, key = sys.argv[1:4]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def send_bytes(self, body, status=200, announced=None):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body) if announced is None else announced))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        with open(os.path.join(root, "requests.log"), "a", encoding="ascii") as log:
            log.write(self.path + "\n")
        path = posixpath.normpath(self.path.split("?", 1)[0])
        if path == "/demo/UpList.php" and os.path.exists(os.path.join(root, "uplist.txt")):
            with open(os.path.join(root, "uplist.txt"), "rb") as f:
                return self.send_bytes(f.read())
        for prefix in ("/files/", "/cut/"):
            name = path[len(prefix):]
            if path.startswith(prefix) and "/" not in name and os.path.isfile(os.path.join(root, name)):
                with open(os.path.join(root, name), "rb") as f:
                    body = f.read()
                if prefix == "/cut/":
                    self.send_bytes(body[: len(body) // 2], announced=len(body))
                    self.connection.shutdown(2)
                    return
                return self.send_bytes(body)
        self.send_bytes(b"<!DOCTYPE html><html><body>Not found</body></html>", status=404)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
