/*
 * Holds two page scripts and fills the first with the message handler's name and the token. In the
 * page, invoke sends its arguments as a script message and invokeBody sends one large text as a
 * POST body; both return a promise settled by the host's answer. Events come the other way: the
 * script keeps a poll message waiting at the host, and its answer is a batch handed to functions
 * registered through transformCallback. The link script looks up the internals object at click
 * time, so the two need no fixed order while loading.
 */
#include "app/internals_script.hpp"

#include <cctype>
#include <stdexcept>

namespace corvane {
namespace {

// A template: @HANDLER@ and @TOKEN@ must be filled in before use. It does nothing in a sub-frame,
// on a second run or without the handler. An answer of the mark plus "j[1,2]" resolves with an
// array, the mark plus "Vno" rejects with "no". wellFormed's `path` holds only the current
// ancestors, so an object used twice side by side is not mistaken for a cycle. poll() asks again
// before delivering, so callbacks don't delay the next request; a rejection or a non-array answer
// ends polling. The item {e:'x', p:1, h:[[7,3]]} calls callback 3 with {event:'x', id:7,
// payload:1}.
constexpr std::string_view kInternals = R"js((function () {
  'use strict';
  if (window.top !== window || window.__CORVANE_INTERNALS__) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers[@HANDLER@];
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
  var TOKEN = @TOKEN@;
  // Taken now, so that page code replacing window.fetch never sees the token.
  var pageFetch = window.fetch.bind(window);

  // The host reads strings as UTF-8, which cut one off at a lone surrogate: send U+FFFD in its place,
  // as fetch does for a body.
  function wellFormed(v, path) {
    if (typeof v === 'string') return v.isWellFormed() ? v : v.toWellFormed();
    var plain = Array.isArray(v) || (v !== null && typeof v === 'object' && Object.getPrototypeOf(v) === Object.prototype);
    // A cycle stays as it is: the host refuses it as before.
    if (!plain || path.indexOf(v) >= 0) return v;
    path.push(v);
    var out;
    if (Array.isArray(v)) {
      out = v.map(function (item) { return wellFormed(item, path); });
    } else {
      out = {};
      Object.keys(v).forEach(function (key) { out[wellFormed(key, path)] = wellFormed(v[key], path); });
    }
    path.pop();
    return out;
  }

  // The host answers through the reply's error message, never with a script value (WebKit makes reply
  // values in a script context of its own that it drops when idle). The mark and one letter open each
  // answer: 'v' resolves with the text after them, 'j' with its JSON, 'V' and 'J' reject the same way.
  var MARK = '\u0001';
  function answered(err) {
    var text = err && typeof err.message === 'string' ? err.message : undefined;
    if (typeof text !== 'string' || text.charAt(0) !== MARK) throw err;
    var kind = text.charAt(1);
    var value = kind === 'j' || kind === 'J' ? JSON.parse(text.slice(2)) : text.slice(2);
    if (kind === 'v' || kind === 'j') return value;
    throw value;
  }

  function send(message) {
    message.token = TOKEN;
    return post(message).then(function () { throw 'no answer from the host'; }, answered);
  }

  function invoke(cmd, args) {
    try {
      return send({ kind: 'invoke', cmd: cmd, args: args === undefined ? {} : wellFormed(args, []) });
    } catch (err) {
      return Promise.reject(err);
    }
  }

  // A large text argument crosses as the body of a POST on our own scheme: a script message would copy it
  // several times on its way. The answer is the same outcome the script channel gives.
  function invokeBody(cmd, args, name) {
    var rest = {};
    Object.keys(args).forEach(function (key) {
      if (key !== name) rest[key] = args[key];
    });
    var sent;
    try {
      sent = pageFetch('/.corvane/invoke/' + encodeURIComponent(cmd), {
        method: 'POST',
        body: args[name],
        headers: { 'X-Corvane-Token': TOKEN, 'X-Corvane-Args': encodeURIComponent(JSON.stringify(rest)) }
      });
    } catch (err) {
      return Promise.reject(err);
    }
    return sent.then(function (response) {
      var outcome = response.headers.get('X-Corvane-Outcome');
      return response.text().then(function (text) {
        if (outcome !== 'ok' && outcome !== 'error') throw '命令未返回结果';
        var value = JSON.parse(text);
        if (outcome === 'ok') return value;
        throw value;
      });
    });
  }

  var callbacks = new Map();
  var lastCallback = 0;

  function transformCallback(fn, once) {
    var id = ++lastCallback;
    callbacks.set(id, function (message) {
      if (once) callbacks.delete(id);
      return fn(message);
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  // Host events arrive as answers to one waiting poll message, batched, in emission order.
  function deliver(batch) {
    for (var i = 0; i < batch.length; i++) {
      var item = batch[i];
      for (var j = 0; j < item.h.length; j++) {
        var callback = callbacks.get(item.h[j][1]);
        if (!callback) continue;
        try {
          callback({ event: item.e, id: item.h[j][0], payload: item.p });
        } catch (err) {
          console.error(err);
        }
      }
    }
  }

  function poll() {
    send({ kind: 'poll' }).then(function (batch) {
      if (!Array.isArray(batch)) return;
      poll();
      deliver(batch);
    }, function () {});
  }

  // Drag regions: an element, or its nearest marked ancestor, with data-corvane-drag (any value but
  // "no-drag") or an inline WebkitAppRegion of "drag"; "no-drag" on a nearer element wins.
  function inDragRegion(node) {
    for (var el = node; el && el.nodeType === 1; el = el.parentElement) {
      var attr = el.getAttribute('data-corvane-drag');
      if (attr !== null) return attr !== 'no-drag';
      var style = el.style;
      var region = style && (style.WebkitAppRegion || style.webkitAppRegion || style.getPropertyValue('-webkit-app-region'));
      if (region === 'drag') return true;
      if (region === 'no-drag') return false;
    }
    return false;
  }

  // A drag strip may let the pointer through (pointer-events: none) so that controls lying under it stay
  // usable; a press there drags only when it does not land on something the user can operate.
  var INTERACTIVE = 'button, a[href], input, textarea, select, label, summary, [contenteditable], [role="button"], ' +
    '[role="menuitem"], [role="link"]';
  function operable(node) {
    for (var el = node; el && el.nodeType === 1; el = el.parentElement) {
      if (el.matches(INTERACTIVE)) return true;
      if (getComputedStyle(el).cursor === 'pointer') return true;
    }
    return false;
  }
  function inside(el, x, y) {
    var r = el.getBoundingClientRect();
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  }
  function underDragStrip(event) {
    if (operable(event.target)) return false;
    var strips = document.querySelectorAll('[data-corvane-drag]');
    var hit = false;
    for (var i = 0; i < strips.length; i++) {
      if (!inside(strips[i], event.clientX, event.clientY)) continue;
      if (strips[i].getAttribute('data-corvane-drag') === 'no-drag') return false;
      hit = true;
    }
    return hit;
  }

  document.addEventListener('mousedown', function (event) {
    if (event.button !== 0) return;
    if (!inDragRegion(event.target) && !underDragStrip(event)) return;
    event.preventDefault();
    send({ kind: 'drag', clicks: event.detail }).catch(function () {});
  }, true);

  Object.defineProperty(window, '__CORVANE_INTERNALS__', {
    value: Object.freeze({ invoke: invoke, invokeBody: invokeBody, transformCallback: transformCallback, unregisterCallback: unregisterCallback }),
    writable: false,
    enumerable: false,
    configurable: false
  });
  poll();
})();
)js";

// One listener on the body serves every anchor, including those added later. It is attached once
// the document is parsed, because document.body is still null when a script runs ahead of the
// page. A click can start at a text node, which has no closest(), so the search begins at its
// parent element. anchor.href is the resolved address, so a relative link is tested with the
// page's own scheme in front. A "tel:" link with target "_blank" is handed over; the same link
// without that target keeps its normal behaviour.
constexpr std::string_view kShellOpen = R"js((function () {
  'use strict';
  var OPENABLE = /^(https?:\/\/|mailto:|tel:)/;
  function setUp() {
    document.body.addEventListener('click', function (event) {
      var start = event.target;
      if (start && start.nodeType !== 1) start = start.parentElement;
      var anchor = start && start.closest ? start.closest('a') : null;
      if (!anchor) return;
      var href = anchor.href;
      if (typeof href !== 'string' || href === '' || !OPENABLE.test(href) || anchor.target !== '_blank') return;
      event.preventDefault();
      var internals = window.__CORVANE_INTERNALS__;
      if (internals) internals.invoke('plugin:shell|open', { path: href }).catch(function () {});
    });
  }
  if (document.readyState === 'interactive' || document.readyState === 'complete') setUp();
  else window.addEventListener('DOMContentLoaded', setUp, true);
})();
)js";

// Fills the first occurrence only, so each placeholder must stand exactly once in the template. If
// one is missing this throws, which keeps a script with an unfilled value from reaching the page.
void replace(std::string& text, std::string_view placeholder, std::string_view value) {
    const auto at = text.find(placeholder);
    if (at == std::string::npos) throw std::logic_error("internals script placeholder missing");
    text.replace(at, placeholder.size(), value);
}

// Only letters, digits, '-' and '_' are let in, so the quoted text can never end the literal.
std::string quoted_identifier(std::string_view text) {
    // The unsigned type matters, as isalnum is undefined for negative char values. "ab-1" comes
    // back as 'ab-1' with its quotes, "a'b" throws, and an empty text passes as ''.
    for (unsigned char c : text)
        if (!(std::isalnum(c) || c == '-' || c == '_')) throw std::invalid_argument("not a plain identifier");
    return "'" + std::string(text) + "'";
}

}  // namespace

// Works on a fresh copy, as the template is constant. Throws std::invalid_argument if either value
// is not a plain identifier.
std::string internals_script(std::string_view handler, std::string_view token) {
    std::string script(kInternals);
    // Neither value can contain '@', so the handler's name put in here cannot be taken for the
    // token placeholder searched for next.
    replace(script, "@HANDLER@", quoted_identifier(handler));
    replace(script, "@TOKEN@", quoted_identifier(token));
    return script;
}

// The view refers to a constant of the program, so it stays valid for the whole run.
std::string_view shell_open_script() { return kShellOpen; }

}  // namespace corvane
