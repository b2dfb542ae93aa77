// The page server's window.chrome.webview (app/page_server.h): a function of
// the page load's number, which the server calls after it as it places this
// script before the page's own. Every post and the reply stream carry that
// number. Posts go one at a time, so the host sees them in the order they
// were made; replies arrive as Server-Sent Events.
(function (page) {
  'use strict';
  if (window.chrome && window.chrome.webview) return;
  const listeners = new EventTarget();
  let posts = Promise.resolve();
  let elsewhere = false;
  const replies = new EventSource('replies?page=' + page);
  function showElsewhere() {
    if (elsewhere) return;
    elsewhere = true;
    replies.close();
    const show = () => {
      const note = document.createElement('p');
      note.textContent = 'Ringtally is open in another window.';
      note.style.margin = '2em';
      document.body.replaceChildren(note);
    };
    if (document.body) show(); else document.addEventListener('DOMContentLoaded', show);
  }
  replies.onmessage = (event) => {
    if (!elsewhere) listeners.dispatchEvent(new MessageEvent('message', { data: JSON.parse(event.data) }));
  };
  replies.addEventListener('superseded', showElsewhere);
  // A stream refused outright (not merely broken) means this page is no
  // longer the one the host serves.
  replies.onerror = () => { if (replies.readyState === EventSource.CLOSED) showElsewhere(); };
  const webview = {
    postMessage(message) {
      if (elsewhere) return;
      const body = typeof message === 'string' ? message.toWellFormed() : String(message);
      posts = posts
        .then(() => fetch('message?page=' + page, {
          method: 'POST', body, headers: { 'Content-Type': 'text/plain;charset=UTF-8' } }))
        .then((response) => { if (response.status === 409) showElsewhere(); })
        .catch(() => {});
    },
    addEventListener(type, listener, options) { listeners.addEventListener(type, listener, options); },
    removeEventListener(type, listener, options) { listeners.removeEventListener(type, listener, options); },
  };
  Object.freeze(webview);
  if (!window.chrome) window.chrome = {};
  Object.defineProperty(window.chrome, 'webview', { value: webview, enumerable: true });
})
