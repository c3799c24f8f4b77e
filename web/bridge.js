// The page's side of the Quarvex bridge.
//   quarvex.call(name, ...args)  runs a command; resolves when it has ended and its callbacks have
//                                been delivered, rejects with the command's error message (an
//                                error with stopped = true when the user stopped it).
//   Callbacks call the page's global functions of the same name with their arguments.
//   quarvex.onProgress(fn)       fn(kind, text) for each progress line ("line") or detail ("detail").
//   quarvex.onStatus(fn)         fn(state) with "connected", "reconnecting" or "closed"; a listener
//                                added late hears the current state at once.
//   quarvex.ready                resolves true once the page holds the session, false when refused.
(function () {
  'use strict';

  // The address Quarvex opened carries a one-time ticket, traded here for the session key. The
  // key stays in this page's memory and goes in a header: a cookie would reach every program on
  // any port of 127.0.0.1. The trade also hands out a ticket for this tab's next load, so that a
  // reload can trade again; it works once, and not at all once Quarvex has ended.
  const TICKET_KEY = 'quarvex-ticket';
  const REFUSED = 'Quarvex refused the call: open the page through the address that Quarvex opened or printed';
  const progressListeners = [];
  const statusListeners = [];
  const waiting = [];
  let lastSeen = 0;
  let status = null;
  let key = null;

  function announce(listeners, ...values) {
    for (const listener of listeners) {
      try {
        listener(...values);
      } catch (error) {
        console.error(error);
      }
    }
  }

  function storedTicket(value) {
    try {
      if (value === undefined) return sessionStorage.getItem(TICKET_KEY);
      if (value === null) sessionStorage.removeItem(TICKET_KEY);
      else sessionStorage.setItem(TICKET_KEY, value);
    } catch (error) { /* without storage a reload asks for the address again */ }
    return null;
  }

  // The ticket leaves the address bar at once, so that neither history nor a copy shows it.
  function takeTicket() {
    const params = new URLSearchParams(location.search);
    const ticket = params.get('ticket');
    if (!ticket) return storedTicket();
    params.delete('ticket');
    const rest = params.toString();
    history.replaceState(history.state, '', location.pathname + (rest ? '?' + rest : '') + location.hash);
    return ticket;
  }

  async function openSession() {
    const ticket = takeTicket();
    if (!ticket) return false;
    try {
      const response = await fetch('/bridge/session', {
        method: 'POST', headers: { 'X-Quarvex-Ticket': ticket }, cache: 'no-store',
      });
      if (!response.ok) {
        storedTicket(null);
        return false;
      }
      const answer = await response.json();
      key = answer.key;
      storedTicket(answer.ticket);
      return true;
    } catch (error) {
      return false;
    }
  }

  const ready = openSession();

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

  function setStatus(state) {
    if (status === state) return;
    status = state;
    announce(statusListeners, state);
  }

  const handlers = {
    callback(data) {
      try {
        const { name, args } = JSON.parse(data);
        const target = window[name];
        if (typeof target === 'function') {
          target(...args);
        } else {
          announce(progressListeners, 'error', 'The page has no function ' + name);
        }
      } catch (error) {
        announce(progressListeners, 'error', 'A callback failed: ' + error.message);
        console.error(error);
      }
    },
    progress(data) {
      const { kind, text } = JSON.parse(data);
      announce(progressListeners, kind, text);
    },
  };

  // One Server-Sent-Events frame: "id:", "event:", "data:" and "retry:" lines; ":" is a comment.
  function dispatchFrame(frame, stream) {
    const fields = {};
    for (const line of frame.split('\n')) {
      if (!line || line.startsWith(':')) continue;
      const colon = line.indexOf(':');
      const name = colon < 0 ? line : line.slice(0, colon);
      const value = colon < 0 ? '' : line.slice(colon + 1).replace(/^ /, '');
      fields[name] = name in fields && name === 'data' ? fields[name] + '\n' + value : value;
    }
    if (fields.retry && /^\d+$/.test(fields.retry)) stream.retry = Number(fields.retry);
    if (fields.id !== undefined) stream.lastId = fields.id;
    const handler = handlers[fields.event];
    if (!handler || fields.data === undefined) return;
    try {
      handler(fields.data);
    } finally {
      markSeen(Number(fields.id));
    }
  }

  async function readFrames(body, stream) {
    const reader = body.getReader();
    const decoder = new TextDecoder();
    let buffer = '';
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return;
      buffer += decoder.decode(value, { stream: true });
      for (let end; (end = buffer.indexOf('\n\n')) >= 0;) {
        const frame = buffer.slice(0, end);
        buffer = buffer.slice(end + 2);
        dispatchFrame(frame, stream);
      }
    }
  }

  // EventSource cannot send a header, so the stream is read through fetch, resuming after the
  // last event it saw; a refusal means that this Quarvex is gone.
  async function streamEvents() {
    if (!(await ready)) return setStatus('closed');
    const stream = { retry: 1000, lastId: '' };
    for (;;) {
      let response = null;
      try {
        const headers = { 'X-Quarvex-Key': key };
        if (stream.lastId) headers['Last-Event-ID'] = stream.lastId;
        response = await fetch('/bridge/events', { headers, cache: 'no-store' });
      } catch (error) { /* not reachable now: try again */ }
      if (response && !response.ok) return setStatus('closed');
      if (response) {
        setStatus('connected');
        try {
          await readFrames(response.body, stream);
        } catch (error) { /* the stream broke off */ }
      }
      setStatus('reconnecting');
      await new Promise((resolve) => setTimeout(resolve, stream.retry));
    }
  }

  // Callbacks travel over the event stream, the answer over the call: wait for the events the
  // command sent, but not forever when the stream is down.
  function eventsUpTo(id) {
    if (!id || id <= lastSeen || status === 'closed') return Promise.resolve();
    return new Promise((resolve) => {
      waiting.push({ id, resolve });
      setTimeout(resolve, 5000);
    });
  }

  async function call(name, ...args) {
    if (!(await ready)) throw new Error(REFUSED);
    const response = await fetch('/bridge/call', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Quarvex-Key': key },
      body: JSON.stringify({ command: name, args }),
    });
    if (response.status === 403) throw new Error(REFUSED);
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

  // The key itself stays in here; the page's own store reaches Quarvex through this.
  async function request(path, init = {}) {
    if (!path.startsWith('/bridge/')) throw new Error('only the bridge gets the key');
    if (!(await ready)) throw new Error(REFUSED);
    return fetch(path, { ...init, headers: { ...(init.headers || {}), 'X-Quarvex-Key': key }, cache: 'no-store' });
  }

  streamEvents();

  window.quarvex = {
    call,
    request,
    ready,
    onProgress: (listener) => progressListeners.push(listener),
    onStatus: (listener) => {
      statusListeners.push(listener);
      if (status) announce([listener], status);
    },
  };
})();
