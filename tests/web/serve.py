# A static file server on 127.0.0.1 for the page's browser test and its
# benchmark: serves the folder given, takes a free port itself and prints
# it once it listens, so the caller knows the page is ready. Quiet.
import functools
import http.server
import sys

handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
handler.log_message = lambda *args: None
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
