// Fields within one argument or reply are separated by the unit separator.
const SEP = "\u001f";
const webview = window.chrome && window.chrome.webview;

// ---- Messaging with the host: "id:command:args" out, "id:result" back.
let requestCounter = 0;
const pending = new Map();

function sendCommand(command, args = "") {
  requestCounter += 1;
  const id = String(requestCounter);
  const message = id + ":" + command + ":" + args;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    if (webview) webview.postMessage(message);
  });
}

function onReply(event) {
  const text = String(event.data);
  const colon = text.indexOf(":");
  const id = colon < 0 ? text : text.slice(0, colon);
  const result = colon < 0 ? "" : text.slice(colon + 1);
  const entry = pending.get(id);
  if (!entry) return;
  pending.delete(id);
  if (result.startsWith("ERROR:")) entry.reject(new Error(result.slice(6)));
  else entry.resolve(result);
}
if (webview) webview.addEventListener("message", onReply);

// The argument of a command of one field: that field's text.
function oneField(command, value) {
  if (value === undefined || value === null) throw new Error(command + " needs its field.");
  return String(value);
}

// The argument of a command of several fields, from an object holding every
// field by the name the declaration gives it, in the declared order.
function fieldsOf(command, names, values) {
  for (const name of Object.keys(values)) {
    if (!names.includes(name)) throw new Error(command + " has no field " + name + ".");
  }
  return names.map((name) => {
    if (values[name] === undefined || values[name] === null) throw new Error(command + " needs " + name + ".");
    return String(values[name]);
  }).join(SEP);
}

// A listing's whole rows ("" is none), each an object with its fields by
// name; fields left over that make no whole row are not read.
function rowsOf(names, text) {
  if (text === "") return [];
  const fields = text.split(SEP);
  const rows = [];
  for (let start = 0; start + names.length <= fields.length; start += names.length) {
    const row = {};
    names.forEach((name, i) => { row[name] = fields[start + i]; });
    rows.push(row);
  }
  return rows;
}
