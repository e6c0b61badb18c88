// Remote control driven by a real aria2 client library (npm "aria2", locked in
// tests/remote/package-lock.json), first against the real aria2c started with --enable-rpc
// and then against the real Vonu.exe under Wine with remote control on: the same script adds
// three downloads from the test nginx, follows them with tellStatus and the WebSocket's
// notifications, pauses and resumes one, limits the overall speed and sees it follow, and
// removes one. Vonu must show the same sequence of states and notifications as aria2c: the
// compatibility proof. Both servers are ended by their process id (Vonu through its Exit
// command) in every case, also when the time limit strikes.
//
//   node aria2_client.mjs --build BUILD --servers TEST_SERVERS_DIR [--time-limit S]
import { spawn, spawnSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const Aria2 = require("aria2");

function options() {
  const args = process.argv.slice(2);
  const value = (name, fallback) => {
    const i = args.indexOf(name);
    return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
  };
  return { build: path.resolve(value("--build", "")), servers: path.resolve(value("--servers", "")),
           timeLimit: Number(value("--time-limit", "240")) };
}

const failures = [];
function check(ok, what) {
  console.log((ok ? "ok   " : "FAIL ") + what);
  if (!ok) failures.push(what);
  return ok;
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function poll(seconds, probe) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await probe();
    if (value || Date.now() > end) return value;
    await sleep(200);
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

function listening(port) {
  return poll(15, () => new Promise((resolve) => {
    const s = net.connect(port, "127.0.0.1", () => { s.end(); resolve(true); });
    s.on("error", () => resolve(false));
  }));
}

function nginxPort(serversDir) {
  const text = fs.readFileSync(path.join(serversDir, "ports.txt"), "utf8");
  return Number(/HTTP_PORT=(\d+)/.exec(text)[1]);
}

// The same scenario against whichever server listens on `port`. Returns what was seen, in
// a form that does not depend on the server: states at each step and notifications per
// download, by the download's place in the scenario.
async function scenario(port, secret, dir, base, label, afterAdding = async () => {}) {
  const aria2 = new Aria2({ host: "127.0.0.1", port, secret, path: "/jsonrpc" });
  const seen = { steps: [], notes: [[], [], []] };
  const gids = [];
  // By GID as they come: a start may arrive before the answer that names the GID.
  const heard = new Map();
  aria2.on("onDownloadStart", ([e]) => note(e, "start"));
  aria2.on("onDownloadPause", ([e]) => note(e, "pause"));
  aria2.on("onDownloadComplete", ([e]) => note(e, "complete"));
  aria2.on("onDownloadError", ([e]) => note(e, "error"));
  aria2.on("onDownloadStop", ([e]) => note(e, "stop"));
  function note(event, what) {
    if (!heard.has(event.gid)) heard.set(event.gid, []);
    if (!heard.get(event.gid).includes(what)) heard.get(event.gid).push(what);
  }
  const status = async (i) => (await aria2.call("tellStatus", gids[i], ["gid", "status", "downloadSpeed",
                                                                        "completedLength", "totalLength"]));
  const step = async (name) => {
    const states = [];
    for (let i = 0; i < gids.length; ++i) states.push((await status(i)).status);
    seen.steps.push(name + ": " + states.join(" "));
    console.log(`${label} ${name}: ${states.join(" ")}`);
  };
  const waitFor = async (i, wanted, seconds = 30) =>
    check(await poll(seconds, async () => wanted.includes((await status(i)).status)),
          `${label}: download ${i + 1} becomes ${wanted.join(" or ")}`);

  await aria2.open();
  try {
    check((await aria2.call("getVersion")).version !== undefined, `${label}: getVersion answers`);
    const methods = await aria2.listMethods();
    check(methods.includes("addUri") && methods.includes("tellStatus"), `${label}: listMethods names addUri`);
    // Two ordinary files, and one from nginx's slow location (64 KB/s) on one connection.
    gids.push(await aria2.call("addUri", [`${base}/files/small.bin?remote=${label}`], { dir, out: "small.bin" }));
    gids.push(await aria2.call("addUri", [`${base}/files/4mib.bin?remote=${label}`], { dir, out: "4mib.bin" }));
    gids.push(await aria2.call("addUri", [`${base}/slow/20mib.bin?remote=${label}`],
                               { dir, out: "slow.bin", split: "1", "max-connection-per-server": "1" }));
    check(gids.every((g) => /^[0-9a-f]{16}$/.test(g)), `${label}: every GID is 16 hex digits`);
    await afterAdding();
    await waitFor(0, ["complete"]);
    await waitFor(1, ["complete"]);
    await waitFor(2, ["active"]);
    await step("added");
    const small = await status(0);
    check(small.completedLength === "1000" && small.totalLength === "1000", `${label}: small.bin is 1000 bytes`);
    check(fs.existsSync(path.join(dir.startsWith("Z:") ? dir.slice(2).replaceAll("\\", "/") : dir, "4mib.bin")),
          `${label}: 4mib.bin is on disk`);

    await aria2.call("pause", gids[2]);
    await waitFor(2, ["paused"]);
    await step("paused");
    await aria2.call("unpause", gids[2]);
    await waitFor(2, ["active"]);
    await step("resumed");

    // The limit: the slow download falls from nginx's 64 KB/s to about 16 KB/s.
    await aria2.call("changeGlobalOption", { "max-overall-download-limit": "16K" });
    const limited = await poll(20, async () => {
      const s = await status(2);
      return s.status === "active" && Number(s.downloadSpeed) > 0 && Number(s.downloadSpeed) <= 24 * 1024;
    });
    check(limited, `${label}: the speed follows the global limit`);
    const stat = await aria2.call("getGlobalStat");
    check(stat.numActive === "1", `${label}: getGlobalStat counts one active download`);
    await aria2.call("changeGlobalOption", { "max-overall-download-limit": "0" });

    await aria2.call("remove", gids[2]);
    await waitFor(2, ["removed"]);
    await step("removed");
    const stopped = await aria2.call("tellStopped", 0, 10, ["gid", "status"]);
    check(gids.every((g) => stopped.some((s) => s.gid === g)), `${label}: tellStopped lists all three`);
    await sleep(1000);  // the last notifications
    seen.notes = gids.map((g) => heard.get(g) || []);
  } finally {
    await aria2.close().catch(() => {});
  }
  return seen;
}

// Raw HTTP to the server: the status and the body.
function rawPost(port, body, headers = {}) {
  return new Promise((resolve) => {
    const s = net.connect(port, "127.0.0.1", () => {
      const head = Object.entries({ "Content-Length": Buffer.byteLength(body), ...headers })
        .map(([k, v]) => `${k}: ${v}\r\n`).join("");
      s.write(`POST /jsonrpc HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n${head}\r\n`);
      s.end(body);
    });
    let data = "";
    s.on("data", (d) => { data += d; });
    s.on("error", () => resolve({ status: 0, body: "" }));
    s.on("close", () => {
      const end = data.indexOf("\r\n\r\n");
      resolve({ status: Number(data.slice(9, 12)) || 0, body: end >= 0 ? data.slice(end + 4) : "" });
    });
  });
}

// Bad input to the running Vonu: each refused with a JSON-RPC error, a hundred connections
// at once all answered, and afterwards the program still answers and has lost nothing.
async function badInput(port, secret, label) {
  const call = (params) => JSON.stringify({ jsonrpc: "2.0", id: 1, method: "aria2.getVersion", params });
  const code = (r) => { try { return JSON.parse(r.body).error.code; } catch { return undefined; } };
  const before = await rawPost(port, JSON.stringify({ jsonrpc: "2.0", id: 1, method: "aria2.tellStopped",
                                                      params: [`token:${secret}`, 0, 100, ["gid"]] }));
  check(code(await rawPost(port, call([]))) === 1, `${label}: no token is refused`);
  check(code(await rawPost(port, "{\"id\":")) === -32700, `${label}: invalid JSON is refused`);
  check(code(await rawPost(port, "[".repeat(40) + "]".repeat(40))) === -32700, `${label}: deep nesting is refused`);
  const big = await rawPost(port, " ".repeat(1024 * 1024 + 1));
  check(big.status === 413 && code(big) === -32600, `${label}: 1 MiB + 1 is refused`);
  const calls = Array.from({ length: 1001 }, () => ({ methodName: "aria2.getVersion", params: [`token:${secret}`] }));
  check(code(await rawPost(port, JSON.stringify({ jsonrpc: "2.0", id: 1, method: "system.multicall",
                                                  params: [calls] }))) === -32600,
        `${label}: a multicall of 1,001 is refused`);
  const many = await Promise.all(Array.from({ length: 100 }, () => rawPost(port, call([`token:${secret}`]))));
  check(many.every((r) => r.status === 200 && r.body.includes("version")), `${label}: 100 connections at once are answered`);
  const after = await rawPost(port, JSON.stringify({ jsonrpc: "2.0", id: 1, method: "aria2.tellStopped",
                                                     params: [`token:${secret}`, 0, 100, ["gid"]] }));
  check(after.body === before.body && after.body.includes("result"), `${label}: nothing was lost`);
}

async function main() {
  const opts = options();
  const deadline = setTimeout(() => {
    console.log("FAIL the time limit struck");
    process.exitCode = 1;
    cleanup().finally(() => process.exit(1));
  }, opts.timeLimit * 1000);
  const base = `http://127.0.0.1:${nginxPort(opts.servers)}`;
  const work = path.join(opts.build, "remote-client");
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(path.join(work, "aria2c"), { recursive: true });
  fs.mkdirSync(path.join(work, "vonu"), { recursive: true });
  const secret = crypto.randomBytes(32).toString("base64url");

  let aria2c = null;
  const driver = (...words) => spawnSync("wine", [path.join(opts.build, "bin", "remote_driver.exe"), ...words],
                                         { stdio: ["ignore", "inherit", "inherit"], timeout: 60000 }).status;
  let vonuStarted = false;
  cleanup = async () => {
    if (aria2c && aria2c.exitCode === null) process.kill(aria2c.pid);
    if (vonuStarted) {
      driver("stop");
      driver("clear");
      vonuStarted = false;
    }
  };

  try {
    const aria2cPort = await freePort();
    aria2c = spawn("aria2c", ["--enable-rpc", `--rpc-listen-port=${aria2cPort}`, `--rpc-secret=${secret}`,
                              "--rpc-listen-all=false", `--dir=${path.join(work, "aria2c")}`, "--quiet",
                              "--no-conf", "--allow-overwrite=true", "--auto-file-renaming=false",
                              "--stop-with-process=" + process.pid],
                   { stdio: "ignore" });
    await listening(aria2cPort);
    const reference = await scenario(aria2cPort, secret, path.join(work, "aria2c"), base, "aria2c");
    process.kill(aria2c.pid);

    const vonuPort = await freePort();
    check(driver("seed", String(vonuPort), secret) === 0, "the data folder is seeded");
    vonuStarted = true;
    check(driver("start") === 0, "Vonu.exe started with remote control on");
    // The main window comes first; the server listens a moment later.
    check(await listening(vonuPort), "Vonu listens on the port of its settings");
    const vonuDir = "Z:" + path.join(work, "vonu").replaceAll("/", "\\");
    const vonu = await scenario(vonuPort, secret, vonuDir, base, "vonu", async () => {
      check(driver("balloon", "slow.bin") === 0, "vonu: the tray balloon names what remote control added");
    });
    await badInput(vonuPort, secret, "vonu");

    check(JSON.stringify(vonu.steps) === JSON.stringify(reference.steps),
          `the same states as aria2c: ${JSON.stringify(reference.steps)} / ${JSON.stringify(vonu.steps)}`);
    for (let i = 0; i < 3; ++i) {
      const a = [...reference.notes[i]].sort(), v = [...vonu.notes[i]].sort();
      check(JSON.stringify(a) === JSON.stringify(v),
            `download ${i + 1}: the same notifications as aria2c: ${a.join(",")} / ${v.join(",")}`);
    }
  } catch (e) {
    check(false, "the scenario ran: " + (e && e.stack ? e.stack : JSON.stringify(e)) +
                 (e && e.code !== undefined ? ` (code ${e.code}: ${e.message})` : ""));
  } finally {
    await cleanup();
    clearTimeout(deadline);
  }
  console.log(failures.length ? `${failures.length} check(s) failed` : "all checks passed");
  process.exitCode = failures.length ? 1 : 0;
}

let cleanup = async () => {};
main();
