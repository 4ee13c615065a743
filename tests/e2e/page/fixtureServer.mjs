// The suites' fixture servers, as far as they are alike: an HTTP server listening on a free port
// of a loopback address (or one of the sealed namespace's own "public" addresses) with its
// origin, a host that takes connections and never answers them, and the closing of either. What
// a suite's sites serve stays with its checks.
import { createServer } from "node:http";
import { createServer as createTcpServer } from "node:net";

function listen(server, host) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, host, () => {
      server.off("error", reject);
      resolve(server.address().port);
    });
  });
}

function close(server) {
  return new Promise((resolve) => {
    server.closeAllConnections?.();
    server.close(() => resolve());
  });
}

/**
 * An HTTP server answering with HANDLER(request, response) on HOST, once it listens; rejects when
 * HOST cannot be listened on (an address the namespace does not hold).
 */
export async function serve(handler, host = "127.0.0.1") {
  const server = createServer(handler);
  const port = await listen(server, host);
  return { server, port, origin: `http://${host}:${port}`, close: () => close(server) };
}

/**
 * A host on HOST that takes every connection and never answers; it counts the connections it was
 * offered and holds their sockets open until it is closed.
 */
export async function silentHost(host) {
  const sockets = [];
  const silent = { connections: 0, sockets };
  silent.server = createTcpServer((socket) => {
    silent.connections += 1;
    sockets.push(socket);
    socket.on("error", () => {});
  });
  silent.port = await listen(silent.server, host);
  silent.origin = `http://${host}:${silent.port}`;
  silent.close = () => {
    for (const socket of sockets) socket.destroy();
    return new Promise((resolve) => silent.server.close(() => resolve()));
  };
  return silent;
}
