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
  socket: null, zoom: 2, width: 0, height: 0, frame: 0, framesReceived: 0, framesShown: 0, paused: false, recording: false,
  held: false, lastHover: 0, failureKeys: [], failuresOn: [], logPaused: false, gauge: "",
  audio: null, sounds: new Map(), buffers: new Map(), errors: [],
};
window.liveBench = state; // for tests and the curious

function send(command) {
  if (state.socket && state.socket.readyState === WebSocket.OPEN) state.socket.send(JSON.stringify(command));
}

function connect() {
  const socket = new WebSocket(`ws://${location.host}/live?token=${token}`);
  socket.binaryType = "arraybuffer";
  socket.onopen = () => { setBadge($("connection"), "connected", "ok"); };
  socket.onclose = () => {
    setBadge($("connection"), "offline", "bad");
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

let drawing = Promise.resolve();
function showFrame(buffer) {
  const frame = Number(new DataView(buffer).getBigUint64(0, true));
  state.framesReceived += 1; // framesShown catches up once the picture is drawn
  const blob = new Blob([buffer.slice(8)], { type: "image/png" });
  drawing = drawing.then(() => createImageBitmap(blob)).then((bitmap) => {
    const canvas = $("panel");
    if (canvas.width !== bitmap.width || canvas.height !== bitmap.height) {
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
    }
    state.width = bitmap.width;
    state.height = bitmap.height;
    const context = canvas.getContext("2d");
    context.imageSmoothingEnabled = false;
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    applyZoom();
    state.frame = frame;
    state.framesShown += 1;
    canvas.dataset.frame = String(frame);
    $("frame-count").textContent = `frame ${frame}`;
  }).catch(() => {});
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
    case "recorded": return;
    case "saved": return saved(message);
    case "error": return showError(message.message);
  }
}

function hello(message) {
  state.gauge = message.gauge;
  $("gauge-name").textContent = `${message.gauge} — ${message.module}`;
  $("file-time").textContent = `file ${message.file_time}`;
  state.failureKeys = message.failure_keys || [];
  state.recordable = !!message.recordable;
  showFailures();
  if (message.reloaded) notice(`reloaded ${message.module} (${message.file_time})`, false);
  else $("notice").hidden = true;
  if (document.activeElement !== $("rules") && message.rules !== undefined && !$("rules").dataset.edited) {
    $("rules").value = message.rules;
  }
}

function status(message) {
  state.paused = message.paused;
  state.recording = message.recording;
  state.failuresOn = message.failures || [];
  if (!message.running) setBadge($("run-state"), "stopped", "bad");
  else if (message.paused) setBadge($("run-state"), "paused", "paused");
  else setBadge($("run-state"), "running", "ok");
  $("pause").textContent = message.paused ? "Resume" : "Pause";
  $("night").checked = !!message.night;
  $("step").disabled = !message.paused;
  $("record").disabled = !state.recordable;
  $("record").title = state.recordable ? "" : "a scenario drives one gauge: serve a module alone to record";
  $("record").textContent = message.recording ? "■ Stop recording" : "● Record";
  $("record").classList.toggle("on", message.recording);
  $("mark").disabled = !message.recording;
  $("save").disabled = !message.recording;
  if (message.recording && !$("record-state").textContent) $("record-state").textContent = "recording";
  showFailures();
}

function showError(text) {
  state.errors.push(text);
  const line = $("hover-info");
  line.textContent = text;
  line.className = "error";
}

// ---------------------------------------------------------------------------
// Variables

function sliderRange(value) {
  const size = Math.abs(value);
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
        const range = sliderRange(value);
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

function showFailures() {
  const box = $("failures");
  const keys = [...new Set([...state.failureKeys, ...state.failuresOn])].sort((a, b) => a - b);
  box.textContent = keys.length ? "" : "the gauge's records name no failure";
  for (const key of keys) {
    const label = document.createElement("label");
    const box2 = document.createElement("input");
    box2.type = "checkbox";
    box2.dataset.failure = String(key);
    box2.checked = state.failuresOn.includes(key);
    box2.addEventListener("change", () => send({ cmd: "failure", key, on: box2.checked }));
    label.appendChild(box2);
    label.appendChild(document.createTextNode(` failure ${key} `));
    box.appendChild(label);
  }
}

// ---------------------------------------------------------------------------
// Event log and sound

function logEvents(events) {
  state.eventCount = (state.eventCount || 0) + events.length;
  if (state.logPaused) return;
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
  line.className = "";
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
  $("night").addEventListener("change", () => send({ cmd: "lighting", night: $("night").checked }));
  $("step").addEventListener("click", () => send({ cmd: "step" }));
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
