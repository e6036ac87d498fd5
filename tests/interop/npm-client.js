// The npm "socket.io-client" as a device of the C++ game server: register, log in, push a state
// of 100 kB, pull it back, and hear of a second login elsewhere.
//
// Usage: node npm-client.js <port>   (exits 0 when every step got the expected answer)
'use strict';
const assert = require('assert');
const crypto = require('crypto');
const { io } = require('socket.io-client');

const url = 'ws://127.0.0.1:' + process.argv[2];
const salt = process.env.KORVANE_DOCUMENT_SALT || 'k3lm0ra-d0cument-salt';

function device() {
  const s = io(url, { transports: ['websocket'], reconnection: false, timeout: 5000 });
  s.on('connect_error', (e) => fail('connect error: ' + e.message));
  return s;
}
function call(socket, name, record, answer) {
  return new Promise((resolve) => {
    socket.once(answer, resolve);
    socket.emit(name, record);
  });
}
function fail(why) {
  console.error('FAILED: ' + why);
  process.exit(1);
}

async function main() {
  const a = device();
  const creds = await call(a, 'register', { deviceid: 'npm-device', platform: 'android' }, 'credentials');
  assert.ok(typeof creds.userid === 'string' && creds.userid.length > 0);
  assert.ok(typeof creds.secret === 'string' && creds.secret.length > 0);

  const loggedIn = await call(a, 'login', { userid: creds.userid, secret: creds.secret }, 'loggedIn');
  assert.strictEqual(loggedIn.userData.userid, creds.userid);
  assert.ok(typeof loggedIn.userData.code === 'string');
  assert.ok(loggedIn.current_ts > 1.7e9);
  const expected = crypto.createHash('md5').update(loggedIn.config.data + salt).digest('hex');
  assert.strictEqual(loggedIn.config.checksum, expected);
  JSON.parse(Buffer.from(loggedIn.config.data, 'base64').toString());

  const doc = { gameController: { colonyAge: 42, blob: 'x'.repeat(100 * 1024) }, timestamp: 1766830000 };
  const data = Buffer.from(JSON.stringify(doc)).toString('base64');
  const checksum = crypto.createHash('md5').update(data + salt).digest('hex');
  const pushed = await call(a, 'pushState', { data, checksum }, 'statePushed');
  assert.strictEqual(pushed.checksum, checksum);
  const pulled = await call(a, 'pullState', {}, 'state');
  assert.strictEqual(pulled.data, data);
  assert.strictEqual(pulled.checksum, checksum);

  const err = await call(a, 'noSuchCall', {}, 'error');
  assert.strictEqual(err.type, 'UnknownCall');

  // A second device with the same account: the first one hears of it; the signature describes the
  // stored state, and the configuration is left out when the checksum is current.
  const b = device();
  const other = new Promise((resolve) => a.once('loggedInOtherDevice', resolve));
  const second = await call(b, 'login', { userid: creds.userid, secret: creds.secret, stateChecksum: 'old',
                                          configChecksum: loggedIn.config.checksum }, 'loggedIn');
  assert.strictEqual(second.config, undefined);
  assert.strictEqual(second.stateSignature.timestamp, 1766830000);
  assert.strictEqual(second.stateSignature.colonyAge, 42);
  await other;

  a.close();
  b.close();
  console.log('npm socket.io-client: all steps passed');
  process.exit(0);
}
main().catch((e) => fail(e.stack || String(e)));
