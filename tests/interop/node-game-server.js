// A small game server on the npm "socket.io" package that answers "register", "login",
// "pushState" and "pullState" the way the C++ server does (in memory). It is the real peer of the
// C++ client's interoperability test and the yardstick of the server benchmark.
//
// Usage: node node-game-server.js [port [cert key]]   (0 or nothing picks a free port; prints
// "listening on N"; with a PEM certificate and key it speaks TLS)
'use strict';
const fs = require('fs');
const http = require('http');
const https = require('https');
const crypto = require('crypto');
const { Server } = require('socket.io');

const salt = process.env.KORVANE_DOCUMENT_SALT || 'k3lm0ra-d0cument-salt';
const configData = Buffer.from(JSON.stringify({ custom: { starting_credits: 0 } })).toString('base64');
const configChecksum = crypto.createHash('md5').update(configData + salt).digest('hex');

const accounts = new Map(); // userid -> { salt, hash, code }
const states = new Map(); // userid -> { data, checksum, updated_at }
const active = new Map(); // userid -> socket

const hash = (s, secret) => crypto.createHash('sha256').update(s + ':' + secret).digest('hex');
const now = () => Date.now() / 1000;
const isText = (v) => typeof v === 'string' && v.length > 0;

const httpServer = process.argv[4]
  ? https.createServer({ cert: fs.readFileSync(process.argv[3]), key: fs.readFileSync(process.argv[4]) })
  : http.createServer();
const io = new Server(httpServer, { transports: ['websocket'], maxHttpBufferSize: 16 * 1024 * 1024 });

io.on('connection', (socket) => {
  let user = '';
  const error = (type, msg, call, property) => socket.emit('error', { type, msg, call, ...(property ? { property } : {}) });
  socket.on('register', (r) => {
    if (!r || !isText(r.deviceid) || !isText(r.platform)) return error('InvalidData', 'bad registration', 'register');
    const userid = crypto.randomBytes(12).toString('hex');
    const secret = crypto.randomBytes(32).toString('hex');
    const s = crypto.randomBytes(16).toString('hex');
    accounts.set(userid, { salt: s, hash: hash(s, secret), code: crypto.randomBytes(4).toString('hex').toUpperCase() });
    socket.emit('credentials', { userid, secret });
  });
  socket.on('login', (r) => {
    if (!r || !isText(r.userid) || !isText(r.secret)) return error('InvalidLoginData', 'bad login data', 'login');
    const a = accounts.get(r.userid);
    if (!a) return error('InvalidLoginData', 'no such account', 'login', 'userid');
    const h = Buffer.from(hash(a.salt, r.secret));
    if (!crypto.timingSafeEqual(h, Buffer.from(a.hash))) return error('InvalidCreds', 'wrong credentials', 'login', 'secret');
    const earlier = active.get(r.userid);
    if (earlier && earlier !== socket) earlier.emit('loggedInOtherDevice', {});
    active.set(r.userid, socket);
    user = r.userid;
    const answer = { userData: { userid: user, code: a.code }, current_ts: now() };
    if (r.configChecksum !== configChecksum) answer.config = { data: configData, checksum: configChecksum };
    socket.emit('loggedIn', answer);
  });
  socket.on('pushState', (r) => {
    if (!user) return error('NotLoggedIn', 'log in first', 'pushState');
    if (!r || !isText(r.data) || !isText(r.checksum)) return error('InvalidData', 'bad state', 'pushState');
    states.set(user, { data: r.data, checksum: r.checksum, updated_at: now() });
    socket.emit('statePushed', { checksum: r.checksum });
  });
  socket.on('pullState', () => {
    if (!user) return error('NotLoggedIn', 'log in first', 'pullState');
    const s = states.get(user);
    if (!s) return error('NoState', 'no state stored', 'pullState');
    socket.emit('state', s);
  });
  // For the interoperability test: records come back as they went.
  socket.on('echo', (r) => socket.emit('echoed', r));
  socket.on('disconnect', () => {
    if (user && active.get(user) === socket) active.delete(user);
  });
});

httpServer.listen(Number(process.argv[2] || 0), '127.0.0.1', () => {
  console.log('listening on ' + httpServer.address().port);
});
const stop = () => {
  io.close();
  httpServer.close();
  process.exit(0);
};
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
// Never outlive the process that started this server.
process.stdin.on('end', stop);
process.stdin.resume();
