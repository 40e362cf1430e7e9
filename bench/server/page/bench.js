// The live bench's page: draws the frames the bench sends, turns the mouse
// into the host's mouse actions and shows the host's variables, events and
// sound calls. Plain script, no build step; it speaks only to the bench
// that served it (ws://<this page's host>/live), with the session's token
// the bench wrote into the page.
"use strict";

const $ = (id) => document.getElementById(id);
const token = encodeURIComponent(document.querySelector('meta[name="gaugebench-token"]').content);
const maxLogRows = 1000;
const hoverInterval = 50; // ms between hover questions
const cursorStyles = { none: "default", hand: "pointer", uparrow: "n-resize", downarrow: "s-resize" };

const state = {
  socket: null, zoom: 2, width: 0, height: 0, frame: 0, hostFrame: 0,
  // Every picture received is either shown or, when a newer one came before it was drawn, dropped.
  framesReceived: 0, framesShown: 0, framesDropped: 0,
  // Pictures the bench left out for this page (it read too slowly), whole ones it asked for, partial
  // ones taken (the regions changed since the one before), and the number of the picture drawn.
  framesSkippedByBench: 0, redraws: 0, framesPartial: 0, picture: 0, pictureWidth: 0, pictureHeight: 0,
  // When (performance.now()) the last press went, and the picture drawn last was received and drawn.
  pressSentAt: 0, shownPicture: null,
  paused: false, recording: false, night: false, held: false, lastHover: 0, failureKeys: [], failuresOn: [],
  logPaused: false, heldEvents: [], gauge: "", audio: null, sounds: new Map(), buffers: new Map(), errors: [],
};
window.liveBench = state; // for tests and the curious

function send(command) {
  if (state.socket && state.socket.readyState === WebSocket.OPEN) state.socket.send(JSON.stringify(command));
  clearError(); // an error stays only until the next command; that one's own error, if any, follows
}

function connect() {
  const socket = new WebSocket(`ws://${location.host}/live?token=${token}`);
  socket.binaryType = "arraybuffer";
  socket.onopen = () => { setBadge($("connection"), "connected", "ok"); };
  socket.onclose = (closed) => {
    setBadge($("connection"), "offline", "bad");
    // The bench says why it closed a page (too many pages open, a message too large).
    if (closed.reason) notice(`the bench closed this page: ${closed.reason}; trying again`, true);
    setTimeout(connect, 1000);
  };
  socket.onmessage = (message) => {
    if (typeof message.data === "string") handle(JSON.parse(message.data));
    else showFrame(message.data);
  };
  state.socket = socket;
}

function setBadge(element, text, kind) {
  element.textContent = text;
  element.className = "badge " + (kind || "");
}

function notice(text, bad, detail) {
  const box = $("notice");
  box.hidden = false;
  box.className = bad ? "bad" : "";
  box.textContent = text;
  if (detail) {
    const pre = document.createElement("pre");
    pre.textContent = detail;
    box.appendChild(pre);
  }
}

// ---------------------------------------------------------------------------
// Frames

// A picture (the bench's framing.h) is whole, or the regions that changed
// since the picture it names as its base, drawn on that one only. Each
// region's pixels are a PNG or runs of pixels.
const regionHeadBytes = 13;
const encodings = { png: "P".charCodeAt(0), runs: "R".charCodeAt(0) };

function readPicture(buffer) {
  const view = new DataView(buffer);
  const picture = {
    frame: Number(view.getBigUint64(0, true)), number: view.getUint32(8, true), base: view.getUint32(12, true),
    width: view.getUint16(16, true), height: view.getUint16(18, true), regions: [],
  };
  let at = 22;
  for (let count = view.getUint16(20, true); count > 0; --count) {
    const [x, y, w, h] = [0, 2, 4, 6].map((offset) => view.getUint16(at + offset, true));
    const encoding = view.getUint8(at + 8);
    const bytes = view.getUint32(at + 9, true);
    picture.regions.push({ x, y, w, h, encoding, pixels: new Uint8Array(buffer, at + regionHeadBytes, bytes) });
    at += regionHeadBytes + bytes;
  }
  return picture;
}

// Runs of pixels (framing.h) as the w x h pixels they hold: 4 bytes a run,
// its length less one, then red, green and blue. Throws when the runs do
// not hold exactly w x h pixels.
function decodeRuns(runs, w, h) {
  const image = new ImageData(w, h);
  const out = image.data;
  const end = w * h * 4;
  let at = 0;
  if (runs.length % 4 !== 0) throw new Error("runs of pixels cut short");
  for (let i = 0; i < runs.length; i += 4) {
    const stop = at + (runs[i] + 1) * 4;
    if (stop > end) throw new Error("runs of pixels beyond their region");
    for (; at < stop; at += 4) {
      out[at] = runs[i + 1]; out[at + 1] = runs[i + 2]; out[at + 2] = runs[i + 3]; out[at + 3] = 255;
    }
  }
  if (at !== end) throw new Error("runs of pixels short of their region");
  return image;
}

// A region's pixels: runs at once (an ImageData), a PNG by the browser's
// decoder off the main thread (a promise of an ImageBitmap).
function decodeRegion(region) {
  if (region.encoding === encodings.runs) return decodeRuns(region.pixels, region.w, region.h);
  if (region.encoding === encodings.png) return createImageBitmap(new Blob([region.pixels], { type: "image/png" }));
  throw new Error(`a region's pixels in an unknown encoding ${region.encoding}`);
}
window.decodeRuns = decodeRuns; // for tests

// The newest picture wins: while pictures are decoded (a PNG off the main
// thread, by createImageBitmap), those that arrive wait, the latest whole
// one and the partial ones after it, in order; the next drawing shows the
// newest of them at once and counts the others as skipped. A region a later
// one covers is not even decoded. A picture whose regions are all runs of
// pixels is drawn in the turn it is received. Pictures come at least a
// quarter of a host frame apart (the host runs no frames closer), so two
// received closer than `burstGap` came in a burst, held up on the way (the
// page's main thread was busy): the later ones wait for a task of their own
// after the burst, when all of it is received, and only the newest is
// drawn. A partial picture that does not follow the last one received would
// draw a mixed picture: the page asks for the whole one instead and draws
// no partial one until it comes.
const burstGap = 10; // ms
let lastPictureAt = -Infinity;
let waiting = [];
let drawing = false;
let drawScheduled = false;
const drawSoon = new MessageChannel();
function drawNow() {
  drawScheduled = false;
  if (!drawing) drawWaiting();
}
drawSoon.port1.onmessage = drawNow;
let lastReceived = 0; // the number of the last picture taken to be drawn
let wantWhole = false;

function showFrame(buffer) {
  state.framesReceived += 1;
  const picture = readPicture(buffer);
  picture.receivedAt = performance.now();
  const inBurst = picture.receivedAt - lastPictureAt < burstGap;
  lastPictureAt = picture.receivedAt;
  const asked = wantWhole; // the partial ones since were counted as dropped
  if (picture.base === 0) {
    state.framesDropped += waiting.length; // stale
    waiting = [picture];
    wantWhole = false;
  } else if (wantWhole || picture.base !== lastReceived || picture.width !== state.pictureWidth ||
             picture.height !== state.pictureHeight) {
    state.framesDropped += 1;
    if (!wantWhole) askWholePicture();
    return;
  } else {
    state.framesPartial += 1;
    waiting.push(picture);
  }
  // A gap in the numbers is pictures the bench left out for this page: what
  // came holds what they changed.
  if (!asked && lastReceived && picture.number > lastReceived + 1) state.framesSkippedByBench += picture.number - lastReceived - 1;
  lastReceived = picture.number;
  state.pictureWidth = picture.width;
  state.pictureHeight = picture.height;
  if (drawing || drawScheduled) return;
  if (!inBurst) return drawWaiting();
  drawScheduled = true;
  drawSoon.port2.postMessage(null);
}

// Not a command of the user's: an error shown stays.
function askWholePicture() {
  wantWhole = true;
  state.redraws += 1;
  if (state.socket && state.socket.readyState === WebSocket.OPEN) state.socket.send(JSON.stringify({ cmd: "redraw" }));
}

// The regions of `pictures` (in order) that no later region covers.
function visibleRegions(pictures) {
  const all = pictures.flatMap((picture) => picture.regions);
  const covers = (a, b) => a.x <= b.x && a.y <= b.y && a.x + a.w >= b.x + b.w && a.y + a.h >= b.y + b.h;
  return all.filter((region, i) => !all.slice(i + 1).some((later) => covers(later, region)));
}

async function drawWaiting() {
  drawing = true;
  while (waiting.length) {
    const pictures = waiting;
    waiting = [];
    const newest = pictures[pictures.length - 1];
    const regions = visibleRegions(pictures);
    let images;
    try {
      images = regions.map(decodeRegion);
      if (images.some((image) => image instanceof Promise)) images = await Promise.all(images);
    } catch (failed) {
      // Drawn in part, the canvas would show a mixed picture: nothing is
      // drawn until a whole one comes (unless one already waits).
      state.framesDropped += pictures.length;
      if (!waiting.length || waiting[0].base !== 0) {
        state.framesDropped += waiting.length;
        waiting = [];
        askWholePicture();
      }
      continue;
    }
    // Every region of the newest picture is drawn in one go: no frame of the page shows half of it.
    const canvas = $("panel");
    if (canvas.width !== newest.width || canvas.height !== newest.height) {
      canvas.width = newest.width;
      canvas.height = newest.height;
      applyZoom();
    }
    state.width = newest.width;
    state.height = newest.height;
    const context = canvas.getContext("2d");
    context.imageSmoothingEnabled = false;
    regions.forEach((region, i) => {
      const image = images[i];
      if (image instanceof ImageData) context.putImageData(image, region.x, region.y);
      else { context.drawImage(image, region.x, region.y); image.close(); }
    });
    state.frame = newest.frame;
    state.picture = newest.number;
    state.shownPicture = { number: newest.number, receivedAt: newest.receivedAt, drawnAt: performance.now() };
    canvas.dataset.frame = String(newest.frame);
    state.framesShown += 1;
    state.framesDropped += pictures.length - 1;
    showFrameCount();
  }
  drawing = false;
}

// The host's frame (a Step shows even when the picture stays the same) and
// the pictures skipped because a newer one had arrived.
function showFrameCount() {
  const frame = Math.max(state.hostFrame, state.frame);
  const skipped = state.framesDropped + state.framesSkippedByBench;
  $("frame-count").textContent = `frame ${frame}` +
    (skipped ? ` · ${skipped} stale picture${skipped === 1 ? "" : "s"} skipped` : "");
}

function applyZoom() {
  const canvas = $("panel");
  canvas.style.width = `${canvas.width * state.zoom}px`;
  canvas.style.height = `${canvas.height * state.zoom}px`;
}

// ---------------------------------------------------------------------------
// Messages from the bench

function handle(message) {
  switch (message.type) {
    case "hello": return hello(message);
    case "status": return status(message);
    case "vars": return showVars(message.vars);
    case "events": return logEvents(message.events);
    case "sounds": return sounds(message.calls);
    case "hover": return hovered(message);
    case "rules": return rules(message);
    case "fault": return notice(message.message, true);
    case "crashed": setBadge($("run-state"), "crashed", "bad"); return notice(message.message, true);
    case "refused": return notice(message.message, true, message.findings);
    case "marked": $("record-state").textContent = `marked ${message.name} (${message.lines} lines)`; return;
    case "recorded": $("record-state").textContent = `stopped (${message.lines} lines): save it, or record again`; return;
    case "saved": return saved(message);
    case "error": return showError(message.message);
    case "debugger": return debuggerState(message);
  }
}

function hello(message) {
  state.gauge = message.gauge;
  $("gauge-name").textContent = `${message.gauge} — ${message.module}`;
  $("file-time").textContent = `file ${message.file_time}`;
  state.failureKeys = message.failure_keys || [];
  state.recordable = !!message.recordable;
  showFailures();
  // The files that changed, each with its own time; a page that opens later is not told.
  const changed = message.reloaded || [];
  if (changed.length) notice("reloaded " + changed.map((f) => `${f.file} (${f.time})`).join(", "), false);
  else $("notice").hidden = true;
  if (document.activeElement !== $("rules") && message.rules !== undefined && !$("rules").dataset.edited) {
    $("rules").value = message.rules;
  }
}

function status(message) {
  state.paused = message.paused;
  state.night = !!message.night;
  if (message.frame !== undefined) { state.hostFrame = message.frame; showFrameCount(); }
  state.recording = message.recording;
  state.failuresOn = message.failures || [];
  // A status sent just before a breakpoint may arrive after the debugger's news of it.
  if (state.debugger && state.debugger.state === "stopped") setBadge($("run-state"), "stopped in the debugger", "paused");
  else if (!message.running) setBadge($("run-state"), "stopped", "bad");
  else if (message.paused) setBadge($("run-state"), "paused", "paused");
  else setBadge($("run-state"), "running", "ok");
  $("pause").textContent = message.paused ? "Resume" : "Pause";
  $("night").checked = !!message.night;
  $("step").disabled = !message.paused;
  $("record").disabled = !state.recordable;
  $("record").title = state.recordable ? "" : "nothing is loaded to record";
  $("record").textContent = message.recording ? "■ Stop recording" : "● Record";
  $("record").classList.toggle("on", message.recording);
  $("mark").disabled = !message.recording;
  $("save").disabled = !message.saveable;
  if (message.recording && !$("record-state").textContent) $("record-state").textContent = "recording";
  showFailures();
}

function showError(text) {
  state.errors.push(text);
  const line = $("error-line");
  line.textContent = text;
  line.hidden = false;
}

function clearError() {
  const line = $("error-line");
  if (!line.hidden) { line.hidden = true; line.textContent = ""; }
}

// ---------------------------------------------------------------------------
// The debugger: the host process restarted under it, how to attach, and
// whether it holds the gauge stopped (no frames then, and no hang).

const debugBadges = {
  starting: ["debugger: starting", "paused"], waiting: ["debugger: waiting to attach", "paused"],
  attached: ["debugger: attached", "ok"], running: ["debugger: running", "ok"],
  stopped: ["debugger: stopped", "bad"], detached: ["debugger: left", "paused"],
};

function debuggerState(message) {
  state.debugger = message;
  const on = message.debugging && message.state !== "off";
  $("debug").textContent = on ? "End debugging" : "Debug";
  $("debug").disabled = message.state === "starting";
  $("debug-box").hidden = false; // after a session, what ended it stays in view
  $("debug-box").className = message.state === "stopped" ? "stopped" : "";
  $("debug-message").textContent = message.message;
  const badge = $("debug-state");
  badge.hidden = !on;
  if (on) setBadge(badge, ...(debugBadges[message.state] || ["debugger: " + message.state, ""]));
  const attach = message.attach;
  $("debug-attach").hidden = !attach;
  if (attach) {
    $("debug-command").textContent = attach.command;
    $("debug-commands").textContent = attach.commands.join("\n");
    $("debug-ready").textContent = `ready ${attach.seconds} s after Debug; socket ${attach.socket}, which takes one debugger`;
  }
  if (message.state === "stopped") setBadge($("run-state"), "stopped in the debugger", "paused");
}

// ---------------------------------------------------------------------------
// Variables

// The slider's range: what the gauge's records say of the variable (a
// slider element's travel) when they say something, else a power of ten
// around the value; a variable at 0 of which nothing is known gets -100 to 100.
function sliderRange(value, known) {
  if (known) {
    const [min, max] = known;
    return { min, max, step: max - min <= 2 ? 0.01 : 1 };
  }
  const size = Math.abs(value);
  if (size === 0) return { min: -100, max: 100, step: 1 };
  const top = size <= 1 ? 1 : Math.pow(10, Math.ceil(Math.log10(size + 1)));
  return { min: value < 0 ? -top : 0, max: top, step: top <= 1 ? 0.01 : 1 };
}

function varRow(id) {
  let row = document.querySelector(`#vars tr[data-var="${id}"]`);
  if (row) return row;
  row = document.createElement("tr");
  row.dataset.var = String(id);
  const name = document.createElement("td");
  name.textContent = String(id);
  const text = document.createElement("input");
  text.type = "text";
  text.className = "var-value";
  text.addEventListener("keydown", (e) => {
    if (e.key === "Enter") { send({ cmd: "set", var: id, value: text.value.trim() }); text.blur(); }
  });
  const slider = document.createElement("input");
  slider.type = "range";
  slider.className = "var-slider";
  slider.addEventListener("input", () => send({ cmd: "set", var: id, value: Number(slider.value) }));
  const cells = [name, document.createElement("td"), document.createElement("td")];
  cells[1].appendChild(text);
  cells[2].appendChild(slider);
  cells.forEach((cell) => row.appendChild(cell));
  const body = $("vars").tBodies[0];
  const after = [...body.rows].find((r) => Number(r.dataset.var) > id);
  body.insertBefore(row, after || null);
  return row;
}

function showVars(list) {
  for (const entry of list) {
    const row = varRow(entry.id);
    const text = row.querySelector(".var-value");
    const slider = row.querySelector(".var-slider");
    if (document.activeElement !== text) text.value = entry.value;
    row.dataset.value = entry.value;
    const value = Number(entry.value);
    if (Number.isFinite(value) && document.activeElement !== slider) {
      if (!slider.dataset.ranged || value > Number(slider.max) || value < Number(slider.min)) {
        const range = sliderRange(value, entry.range);
        Object.assign(slider, { min: range.min, max: range.max, step: range.step });
        slider.dataset.ranged = "1";
      }
      slider.value = String(value);
    }
  }
}

// ---------------------------------------------------------------------------
// Rules and failures

function rules(message) {
  const line = $("rules-state");
  if (message.ok) {
    line.textContent = `${message.count} rule(s) in force`;
    line.className = "";
    delete $("rules").dataset.edited;
    if (document.activeElement !== $("rules")) $("rules").value = message.text;
  } else {
    line.textContent = message.errors.map((e) => `line ${e.line}: ${e.message}`).join("; ");
    line.className = "error";
  }
}

// The boxes are made again only when the keys change: a status comes every
// frame, and a box remade under the pointer would lose its click.
function showFailures() {
  const box = $("failures");
  const keys = [...new Set([...state.failureKeys, ...state.failuresOn])].sort((a, b) => a - b);
  if (box.dataset.keys !== keys.join(",")) {
    box.dataset.keys = keys.join(",");
    box.textContent = keys.length ? "" : "the gauge's records name no failure";
    for (const key of keys) {
      const label = document.createElement("label");
      const check = document.createElement("input");
      check.type = "checkbox";
      check.dataset.failure = String(key);
      check.addEventListener("change", () => send({ cmd: "failure", key, on: check.checked }));
      label.appendChild(check);
      label.appendChild(document.createTextNode(` failure ${key} `));
      box.appendChild(label);
    }
  }
  for (const check of box.querySelectorAll("input[data-failure]")) {
    check.checked = state.failuresOn.includes(Number(check.dataset.failure));
  }
}

// ---------------------------------------------------------------------------
// Event log and sound

// A paused log keeps what arrives (up to its length) and shows it on resume.
function logEvents(events) {
  state.eventCount = (state.eventCount || 0) + events.length;
  if (state.logPaused) {
    state.heldEvents.push(...events);
    if (state.heldEvents.length > maxLogRows) state.heldEvents.splice(0, state.heldEvents.length - maxLogRows);
    $("log-pause").textContent = `Resume log (${state.heldEvents.length} waiting)`;
    return;
  }
  const body = $("events").tBodies[0];
  const filter = $("log-filter").value.trim().toLowerCase();
  for (const e of events) {
    const row = document.createElement("tr");
    for (const cell of [e.time, e.frame, e.gauge, e.event, e.value, e.sender]) {
      const td = document.createElement("td");
      td.textContent = String(cell);
      row.appendChild(td);
    }
    row.dataset.event = e.event;
    if (filter && !row.textContent.toLowerCase().includes(filter)) row.hidden = true;
    body.insertBefore(row, body.firstChild);
  }
  while (body.rows.length > maxLogRows) body.deleteRow(body.rows.length - 1);
}

function sounds(calls) {
  const list = $("sound-calls");
  for (const call of calls) {
    const item = document.createElement("li");
    item.textContent = call;
    list.insertBefore(item, list.firstChild);
    play(call);
  }
  while (list.children.length > 200) list.removeChild(list.lastChild);
}

// `play H "PATH" repeat R -> r` starts PATH (looping when R is not 0) or, if
// it plays, lets it play on with the new repeat flag; `stop H "PATH"` and
// `free H "PATH"` stop it: the voices of the substitute sound library.
function play(call) {
  if (!state.audio) return;
  const match = /^(play|stop|free) \d+ "([^"]*)"(?: repeat (-?\d+))?/.exec(call);
  if (!match || !match[2]) return;
  const [, operation, path, repeat] = match;
  const voice = state.sounds.get(path);
  if (operation !== "play") {
    if (voice) { voice.stop(); state.sounds.delete(path); }
    return;
  }
  if (voice) { voice.loop = Number(repeat) !== 0; return; }
  loadSound(path).then((buffer) => {
    if (!buffer || state.sounds.has(path)) return;
    const source = state.audio.createBufferSource();
    source.buffer = buffer;
    source.loop = Number(repeat) !== 0;
    source.connect(state.audio.destination);
    source.onended = () => { if (state.sounds.get(path) === source) state.sounds.delete(path); };
    state.sounds.set(path, source);
    source.start();
    $("sound-state").textContent = `sound: on, ${state.sounds.size} playing`;
  });
}

function loadSound(path) {
  if (!state.buffers.has(path)) {
    state.buffers.set(path, fetch(`/sound?path=${encodeURIComponent(path)}&token=${token}`)
      .then((r) => (r.ok ? r.arrayBuffer() : null))
      .then((bytes) => (bytes ? state.audio.decodeAudioData(bytes) : null))
      .catch(() => null));
  }
  return state.buffers.get(path);
}

// ---------------------------------------------------------------------------
// Mouse: press, drag kept by the area where it started, release; right
// click; hover. Press-and-hold repeats come from the host, once a frame.

function gaugePoint(event) {
  const rect = $("panel").getBoundingClientRect();
  const scale = rect.width / $("panel").width;
  return { x: Math.floor((event.clientX - rect.left) / scale), y: Math.floor((event.clientY - rect.top) / scale) };
}

function hovered(message) {
  const line = $("hover-info");
  line.textContent = `pointer (${message.x}, ${message.y}): cursor ${message.cursor}, help id ${message.help}` +
    (message.over ? "" : " (no mouse area)");
  line.dataset.cursor = message.cursor;
  line.dataset.help = message.help;
  $("panel").style.cursor = cursorStyles[message.cursor] || "default";
}

function setupMouse() {
  const canvas = $("panel");
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  canvas.addEventListener("mousedown", (e) => {
    e.preventDefault();
    const p = gaugePoint(e);
    if (e.button === 2) return send({ cmd: "click", x: p.x, y: p.y, button: "right" });
    if (e.button !== 0) return;
    state.held = true;
    send({ cmd: "press", x: p.x, y: p.y });
    state.pressSentAt = performance.now();
  });
  window.addEventListener("mousemove", (e) => {
    const p = gaugePoint(e);
    if (state.held) return send({ cmd: "move", x: p.x, y: p.y });
    if (e.target !== canvas) return;
    const now = performance.now();
    if (now - state.lastHover < hoverInterval) return;
    state.lastHover = now;
    send({ cmd: "hover", x: p.x, y: p.y });
  });
  window.addEventListener("mouseup", (e) => {
    if (e.button !== 0 || !state.held) return;
    state.held = false;
    send({ cmd: "release" });
  });
}

// ---------------------------------------------------------------------------
// Controls

function saved(message) {
  $("record-state").textContent = "";
  $("saved").textContent = `saved ${message.scenario} (${message.lines} lines)` +
    (message.references.length ? `\nreferences: ${message.references.join(", ")}` : "") + `\nreplay: ${message.run}`;
}

function setupControls() {
  $("pause").addEventListener("click", () => send({ cmd: state.paused ? "resume" : "pause" }));
  // The box shows the host's lighting: it changes when the host's status says so.
  $("night").addEventListener("change", () => {
    const wanted = $("night").checked;
    $("night").checked = state.night;
    send({ cmd: "lighting", night: wanted });
  });
  $("step").addEventListener("click", () => send({ cmd: "step" }));
  $("debug").addEventListener("click", () => {
    send({ cmd: "debug", on: !(state.debugger && state.debugger.debugging && state.debugger.state !== "off") });
  });
  $("zoom").addEventListener("change", () => { state.zoom = Number($("zoom").value); applyZoom(); });
  state.zoom = Number($("zoom").value);
  $("apply-rules").addEventListener("click", () => send({ cmd: "rules", text: $("rules").value }));
  $("rules").addEventListener("input", () => { $("rules").dataset.edited = "1"; });
  $("record").addEventListener("click", () => {
    $("record-state").textContent = state.recording ? "" : "recording";
    $("saved").textContent = "";
    send({ cmd: "record", on: !state.recording });
  });
  $("mark").addEventListener("click", () => {
    send({ cmd: "mark", name: $("mark-name").value.trim() });
    const m = /^(.*?)(\d+)$/.exec($("mark-name").value.trim());
    if (m) $("mark-name").value = m[1] + (Number(m[2]) + 1);
  });
  $("save").addEventListener("click", () => send({ cmd: "save", name: $("save-name").value.trim() }));
  $("add-var").addEventListener("submit", (e) => {
    e.preventDefault();
    send({ cmd: "set", var: $("new-var").value.trim(), value: $("new-value").value.trim() });
  });
  $("add-failure").addEventListener("submit", (e) => {
    e.preventDefault();
    send({ cmd: "failure", key: $("new-failure").value.trim(), on: true });
  });
  $("log-pause").addEventListener("click", () => {
    state.logPaused = !state.logPaused;
    $("log-pause").textContent = state.logPaused ? "Resume log" : "Pause log";
    if (!state.logPaused) logEvents(state.heldEvents.splice(0));
  });
  $("log-clear").addEventListener("click", () => { $("events").tBodies[0].textContent = ""; });
  $("log-filter").addEventListener("input", () => {
    const filter = $("log-filter").value.trim().toLowerCase();
    for (const row of $("events").tBodies[0].rows) row.hidden = !!filter && !row.textContent.toLowerCase().includes(filter);
  });
  $("sound-on").addEventListener("click", () => {
    if (state.audio) {
      state.sounds.forEach((voice) => voice.stop());
      state.sounds.clear();
      state.audio.close();
      state.audio = null;
      $("sound-on").textContent = "Sound on";
      $("sound-state").textContent = "sound: off";
      return;
    }
    state.audio = new AudioContext();
    state.buffers.clear();
    $("sound-on").textContent = "Sound off";
    $("sound-state").textContent = "sound: on";
  });
}

setupControls();
setupMouse();
connect();
