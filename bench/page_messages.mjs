// Page-side: sends every message through the page's messaging and calls
// `done` with the errors once each has its reply. Written as the text of a
// function taking a `done` callback last, so that both Playwright and
// WebDriver can run it.
export const SEND_ALL = `(commands, done) => {
  const target = window.chrome.webview;
  const waiting = new Set();
  const errors = [];
  const onMessage = (event) => {
    const text = String(event.data);
    const id = text.slice(0, text.indexOf(':'));
    if (!waiting.delete(id)) return;
    if (text.slice(id.length + 1).startsWith('ERROR:')) errors.push(text);
    if (waiting.size === 0) {
      target.removeEventListener('message', onMessage);
      done(errors);
    }
  };
  target.addEventListener('message', onMessage);
  commands.forEach((message, i) => { waiting.add('bench' + i); });
  commands.forEach((message, i) => target.postMessage('bench' + i + ':' + message));
}`;
