// Starts a program that prints "listening on ... PORT" (a server), then runs a second program
// with the port appended to its arguments, and exits with the second one's status. Both are
// ended when this process ends, and the whole run is bounded.
//
// Usage: node run-with-peer.js <timeout-s> <server...> -- <client...>
'use strict';
const { spawn } = require('child_process');

const args = process.argv.slice(2);
const timeout = Number(args.shift()) * 1000;
const split = args.indexOf('--');
const serverCmd = args.slice(0, split);
const clientCmd = args.slice(split + 1);
const children = [];

function end(code, why) {
  if (why) console.error(why);
  for (const c of children) {
    if (c.exitCode === null) c.kill('SIGKILL');
  }
  process.exit(code);
}
setTimeout(() => end(1, 'timed out'), timeout).unref();
process.on('SIGTERM', () => end(1, 'terminated'));

const server = spawn(serverCmd[0], serverCmd.slice(1), { stdio: ['pipe', 'pipe', 'inherit'] });
children.push(server);
server.on('exit', (code) => {
  if (!started) end(1, 'server exited before listening: ' + code);
});
let started = false;
let out = '';
server.stdout.on('data', (d) => {
  out += d.toString();
  const m = /listening on (?:[^\s]*:)?(\d+)/.exec(out);
  if (m && !started) {
    started = true;
    const client = spawn(clientCmd[0], clientCmd.slice(1).concat([m[1]]), { stdio: 'inherit' });
    children.push(client);
    client.on('exit', (code, signal) => {
      server.kill('SIGTERM');
      const status = code === null ? 1 : code;
      // Give the server a moment to stop on its own, then make sure.
      setTimeout(() => end(status, signal ? 'client killed by ' + signal : ''), 2000).unref();
      server.on('exit', () => end(status, signal ? 'client killed by ' + signal : ''));
    });
  }
});
