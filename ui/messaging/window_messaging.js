// The Linux window's window.chrome.webview, installed in the top frame before
// the page's own scripts (app/page_bridge.h): postMessage goes to the
// window's script message handler "ringtally" (kPageMessageHandler), and
// the window hands each reply to __ringtallyDeliver, which gives it to the
// page's `message` listeners. The object cannot be replaced.
(function () {
  'use strict';
  if (window.chrome && window.chrome.webview) return;
  const channel = window.webkit.messageHandlers.ringtally;
  const listeners = new EventTarget();
  const webview = {
    // Lone surrogates become U+FFFD here, as a UTF-16 to UTF-8 conversion
    // would make them; the host's conversion would drop them silently.
    postMessage(message) {
      channel.postMessage(typeof message === 'string' ? message.toWellFormed() : message);
    },
    addEventListener(type, listener, options) {
      listeners.addEventListener(type, listener, options);
    },
    removeEventListener(type, listener, options) {
      listeners.removeEventListener(type, listener, options);
    },
  };
  Object.defineProperty(webview, '__ringtallyDeliver', {
    value(data) { listeners.dispatchEvent(new MessageEvent('message', { data })); },
  });
  Object.freeze(webview);
  if (!window.chrome) window.chrome = {};
  Object.defineProperty(window.chrome, 'webview', { value: webview, enumerable: true });
})();
