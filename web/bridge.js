// The page's side of the Quarvex bridge.
//   quarvex.call(name, ...args)  runs a command; resolves when it has ended and its callbacks have
//                                been delivered, rejects with the command's error message (an
//                                error with stopped = true when the user stopped it).
//   Callbacks call the page's global functions of the same name with their arguments.
//   quarvex.onProgress(fn)       fn(kind, text) for each progress line ("line") or detail ("detail").
//   quarvex.onStatus(fn)         fn(state) with "connected", "reconnecting" or "closed"; a listener
//                                added late hears the current state at once.
(function () {
  'use strict';

  // The session travels in an HttpOnly cookie that the first load of the address Quarvex opened
  // set; the page never sees the key, and same-origin requests carry the cookie by themselves.
  const progressListeners = [];
  const statusListeners = [];
  const waiting = [];
  let lastSeen = 0;
  let status = null;

  function announce(listeners, ...values) {
    for (const listener of listeners) {
      try {
        listener(...values);
      } catch (error) {
        console.error(error);
      }
    }
  }

  function markSeen(id) {
    if (!Number.isFinite(id)) return;
    lastSeen = Math.max(lastSeen, id);
    for (let i = waiting.length - 1; i >= 0; --i) {
      if (waiting[i].id <= lastSeen) {
        waiting[i].resolve();
        waiting.splice(i, 1);
      }
    }
  }

  const events = new EventSource('/bridge/events');
  function setStatus(state) {
    status = state;
    announce(statusListeners, state);
  }

  events.addEventListener('open', () => setStatus('connected'));
  events.addEventListener('error', () =>
    setStatus(events.readyState === EventSource.CLOSED ? 'closed' : 'reconnecting'));

  events.addEventListener('callback', (event) => {
    try {
      const { name, args } = JSON.parse(event.data);
      const target = window[name];
      if (typeof target === 'function') {
        target(...args);
      } else {
        announce(progressListeners, 'error', 'The page has no function ' + name);
      }
    } catch (error) {
      announce(progressListeners, 'error', 'A callback failed: ' + error.message);
      console.error(error);
    } finally {
      markSeen(Number(event.lastEventId));
    }
  });

  events.addEventListener('progress', (event) => {
    try {
      const { kind, text } = JSON.parse(event.data);
      announce(progressListeners, kind, text);
    } finally {
      markSeen(Number(event.lastEventId));
    }
  });

  // Callbacks travel over the event stream, the answer over the call: wait for the events the
  // command sent, but not forever when the stream is down.
  function eventsUpTo(id) {
    if (!id || id <= lastSeen || events.readyState === EventSource.CLOSED) return Promise.resolve();
    return new Promise((resolve) => {
      waiting.push({ id, resolve });
      setTimeout(resolve, 5000);
    });
  }

  async function call(name, ...args) {
    const response = await fetch('/bridge/call', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      credentials: 'same-origin',
      body: JSON.stringify({ command: name, args }),
    });
    if (response.status === 403) {
      throw new Error('Quarvex refused the call: open the page through the address that Quarvex opened or printed');
    }
    let answer;
    try {
      answer = await response.json();
    } catch (error) {
      answer = { ok: false, error: 'unreadable answer (HTTP ' + response.status + ')' };
    }
    await eventsUpTo(Number(response.headers.get('X-Quarvex-Last-Event')));
    if (!answer.ok) {
      const error = new Error(answer.error || 'HTTP ' + response.status);
      error.stopped = answer.stopped === true;
      throw error;
    }
  }

  window.quarvex = {
    call,
    onProgress: (listener) => progressListeners.push(listener),
    onStatus: (listener) => {
      statusListeners.push(listener);
      if (status) announce([listener], status);
    },
  };
})();
