// A responsiveness probe that runs in the page, the same in Chromium and in
// WebKitGTK: while an action runs it notes every animation frame, so the
// longest gap between two frames is the longest time the page could not
// paint or answer the organiser. Where the browser has the Long Tasks API
// (Chromium) the longest task it reports is taken too.
//
// `probeSource` is the text of a function (action, finished, done): it
// starts the probe, runs `action` (the text of a function, called with no
// argument), and once `finished` (the text of a function returning true or
// false) holds at a frame, waits for the next frame to be painted and hands
// `done` the figures, in milliseconds:
//   longestFrame  the longest gap between frames, counting the start and the
//                 end of the action as frame edges;
//   longTask      the longest long task reported (null without the API);
//   complete      from the start to the frame after `finished` held;
//   afterReply    from the last host reply before `finished` held to that
//                 frame (null when the action had no reply);
//   replies       how many host replies came in meanwhile.
// The action is finished only when, besides `finished`, nothing is marked
// aria-busy and, where the page's channel can be watched (not in the
// window, whose channel is frozen), every message posted meanwhile has had
// its reply.
export const probeSource = `(action, finished, done) => {
  const webview = window.chrome.webview;
  const edges = [];
  let sent = 0;
  let replies = 0;
  let lastReplyAt = null;
  const post = webview.postMessage;
  const watched = !Object.isFrozen(webview);
  if (watched) {
    webview.postMessage = function () {
      sent += 1;
      return post.apply(this, arguments);
    };
  }
  const onReply = () => {
    replies += 1;
    lastReplyAt = performance.now();
  };
  webview.addEventListener('message', onReply);
  let longTask = null;
  let observer = null;
  if (window.PerformanceObserver && (PerformanceObserver.supportedEntryTypes || []).includes('longtask')) {
    longTask = 0;
    observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) longTask = Math.max(longTask, entry.duration);
    });
    observer.observe({ type: 'longtask' });
  }
  const isFinished = (0, eval)('(' + finished + ')');
  const startedAt = performance.now();
  edges.push(startedAt);
  let finishedAt = null;
  const frame = () => {
    const now = performance.now();
    edges.push(now);
    if (finishedAt === null) {
      const idle = replies >= sent && !document.querySelector('[aria-busy="true"]');
      if (idle && isFinished()) finishedAt = now;
      requestAnimationFrame(frame);
      return;
    }
    // This frame came after the one where the action was seen finished:
    // what that one showed has been painted.
    setTimeout(() => {
      const end = performance.now();
      edges.push(end);
      if (watched) webview.postMessage = post;
      webview.removeEventListener('message', onReply);
      if (observer) {
        for (const entry of observer.takeRecords()) longTask = Math.max(longTask, entry.duration);
        observer.disconnect();
      }
      let longestFrame = 0;
      for (let i = 1; i < edges.length; i += 1) longestFrame = Math.max(longestFrame, edges[i] - edges[i - 1]);
      done({ longestFrame, longTask, complete: end - startedAt,
        afterReply: lastReplyAt === null ? null : end - lastReplyAt, replies });
    }, 0);
  };
  requestAnimationFrame(frame);
  (0, eval)('(' + action + ')')();
}`;
