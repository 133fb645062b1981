/*
 * Provides the script and style sheet that draw a title bar inside each app page, because the
 * windows have no system frame. The script is a raw JavaScript template in which chromeScript
 * replaces two bare-word placeholders: ON_APP_ORIGIN with the origin test from
 * appOriginScriptTest, and APP_NAME with the name as a JSON string. The buttons send action names
 * that window_action parses. Its reflect step sets the root attribute the style sheet uses to hide
 * the resize handles while the window is maximized.
 */
#include "window/chrome_script.h"

#include "folian/json.h"
#include "lib/origin.h"
#include "lib/settings.h"

namespace folian::host {
namespace {

// Runs only in the top frame and on the app origin, and mounts once per document: a second run
// returns the controller already published. "close" is not sent to the host but raised as a
// quarn-close-request event, so the page decides; every other action goes through the bridge as
// quarn_window with {action}. A reply with a boolean maximized updates the button and the root
// attribute, and a rejected call shows the unavailable text. Resizes ask for "state" again 80 ms
// after the last one. A double click on the drag area (event.detail 2) toggles maximize instead of
// dragging.
constexpr std::string_view kChromeScript = R"JS(function mountQuarnTitlebar(appName, invoke) {
  if (document.querySelector('[data-quarn-titlebar]')) return window.__QUARN_TITLEBAR__;

  const SVG = 'http://www.w3.org/2000/svg';
  const ICONS = {
    back: 'M14 6l-6 6 6 6M8 12h12',
    forward: 'M10 6l6 6-6 6M4 12h12',
    minimize: 'M5 12h14',
    maximize: 'M6 6h12v12H6z',
    restore: 'M8 8h10v10H8zM6 15H4V4h11v2',
    close: 'M6 6l12 12M18 6L6 18',
  };
  const UNAVAILABLE = 'Window control unavailable. Use the desktop window menu.';
  const root = document.documentElement;
  let maximized = false;
  let lastState = null;
  let timer = 0;
  let navigation = { back() {}, forward() {} };

  const icon = (name) => {
    const svg = document.createElementNS(SVG, 'svg');
    svg.setAttribute('viewBox', '0 0 24 24');
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('focusable', 'false');
    const path = document.createElementNS(SVG, 'path');
    path.setAttribute('d', ICONS[name]);
    svg.appendChild(path);
    return svg;
  };
  // The page's own tooltips (any element with data-tooltip) rather than the
  // platform's, which leave an unpainted rectangle behind when they close.
  const label = (element, text) => {
    element.setAttribute('aria-label', text);
    element.setAttribute('data-tooltip', text);
  };
  const button = (text, iconName, onClick) => {
    const element = document.createElement('button');
    element.type = 'button';
    element.className = 'quarn-window-button';
    label(element, text);
    element.appendChild(icon(iconName));
    element.addEventListener('click', onClick);
    return element;
  };

  const status = document.createElement('span');
  status.className = 'quarn-window-status';
  status.setAttribute('role', 'status');

  const call = (action) => {
    let pending;
    try {
      pending = Promise.resolve(invoke(action));
    } catch (error) {
      pending = Promise.reject(error);
    }
    pending.then(reflect, () => {
      status.textContent = UNAVAILABLE;
    });
  };

  const header = document.createElement('header');
  header.className = 'quarn-titlebar';
  header.setAttribute('data-quarn-titlebar', '');
  header.setAttribute('aria-label', appName + ' window');

  const nav = document.createElement('nav');
  nav.className = 'quarn-titlebar-navigation';
  nav.setAttribute('aria-label', 'Window navigation');
  const backButton = button('Back', 'back', () => {
    if (typeof navigation.back === 'function') navigation.back();
  });
  const forwardButton = button('Forward', 'forward', () => {
    if (typeof navigation.forward === 'function') navigation.forward();
  });
  backButton.disabled = true;
  forwardButton.disabled = true;
  nav.append(backButton, forwardButton);

  const drag = document.createElement('div');
  drag.className = 'quarn-titlebar-drag';
  drag.setAttribute('data-quarn-drag', '');
  drag.textContent = appName;
  drag.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    const target = event.target instanceof Element ? event.target : null;
    if (target && target.closest('button, a, input, [role="tablist"]')) return;
    event.preventDefault();
    call(event.detail === 2 ? 'toggle-maximize' : 'drag');
  });

  const controls = document.createElement('div');
  controls.className = 'quarn-window-controls';
  const maximizeButton = button('Maximize window', 'maximize', () => call('toggle-maximize'));
  const closeButton = button('Close window', 'close', () => call('close'));
  closeButton.classList.add('quarn-window-close');
  controls.append(button('Minimize window', 'minimize', () => call('minimize')), maximizeButton, closeButton);

  header.append(nav, drag, controls, status);
  for (const edge of ['north', 'south', 'east', 'west', 'north-east', 'north-west', 'south-east', 'south-west']) {
    const handle = document.createElement('div');
    handle.className = 'quarn-window-resize quarn-window-resize-' + edge;
    handle.setAttribute('aria-hidden', 'true');
    handle.addEventListener('mousedown', (event) => {
      if (event.button !== 0 || maximized) return;
      event.preventDefault();
      call('resize-' + edge);
    });
    header.appendChild(handle);
  }

  function reflect(reply) {
    if (!reply || typeof reply !== 'object' || typeof reply.maximized !== 'boolean') return;
    lastState = reply;
    maximized = reply.maximized;
    root.setAttribute('data-quarn-maximized', maximized ? 'true' : 'false');
    label(maximizeButton, maximized ? 'Restore window' : 'Maximize window');
    maximizeButton.replaceChildren(icon(maximized ? 'restore' : 'maximize'));
    status.textContent = '';
  }

  root.setAttribute('data-quarn-desktop', '');
  document.body.insertBefore(header, document.body.firstChild);

  const onResize = () => {
    clearTimeout(timer);
    timer = setTimeout(() => call('state'), 80);
  };
  window.addEventListener('resize', onResize);

  const controller = {
    setNavigation(options) {
      navigation = { back: options.back, forward: options.forward };
      backButton.disabled = !options.canBack;
      forwardButton.disabled = !options.canForward;
    },
    dispose() {
      clearTimeout(timer);
      window.removeEventListener('resize', onResize);
      header.remove();
      root.removeAttribute('data-quarn-desktop');
      delete window.__QUARN_TITLEBAR__;
    },
  };
  window.__QUARN_TITLEBAR__ = controller;

  call('state');
  window.dispatchEvent(new Event('quarn-titlebar-ready'));
  return controller;
}

(() => {
  if (window.top !== window) return;
  if (!ON_APP_ORIGIN) return;
  const bridge = window.__QUARN_HOST__;
  const invoke = (action) => {
    if (action === 'close') {
      window.dispatchEvent(new Event('quarn-close-request'));
      return undefined;
    }
    return bridge.invoke('quarn_window', { action });
  };
  const mount = () => mountQuarnTitlebar(APP_NAME, invoke);
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', mount, { once: true });
  } else {
    mount();
  }
})();
)JS";

// Sizes come from custom properties on :root, so a page can override them, and colours fall back
// to fixed values when the page defines no theme property. The status text sits 3 × 40 px + 8 px =
// 128 px from the right, clear of the three window buttons. Resize handles are fixed to the
// viewport edges. The sides are 5 px thick and stop 10 px short of each corner, where 10 × 10 px
// squares take the diagonal resizes. All of them are hidden while the root reports maximized.
constexpr std::string_view kChromeStyleSheet = R"CSS(:root {
  --quarn-titlebar-height: 36px;
  --quarn-titlebar-button-width: 40px;
  --quarn-titlebar-navigation-width: 32px;
  --quarn-titlebar-resize-hit: 5px;
  --quarn-titlebar-corner-hit: 10px;
  --quarn-titlebar-z: 90;
}
.quarn-titlebar {
  position: relative;
  display: flex;
  align-items: stretch;
  height: var(--quarn-titlebar-height);
  background: var(--quarn-canvas, #eeefed);
  color: var(--quarn-foreground, #232322);
  font: 400 12px/16px "Inter", -apple-system, BlinkMacSystemFont, "Segoe UI", system-ui, sans-serif;
  user-select: none;
  -webkit-user-select: none;
  box-sizing: border-box;
}
.quarn-titlebar-navigation {
  display: flex;
  flex: none;
}
.quarn-titlebar-navigation .quarn-window-button {
  width: var(--quarn-titlebar-navigation-width);
}
.quarn-titlebar-drag {
  flex: 1 1 auto;
  min-width: 0;
  align-self: center;
  text-align: center;
  overflow: hidden;
  white-space: nowrap;
  text-overflow: ellipsis;
  cursor: default;
}
.quarn-window-controls {
  display: flex;
  flex: none;
}
/* A modal dialog's backdrop covers the title bar, so Back and Forward cannot
   act behind it; the window can still be moved, sized and closed. */
.quarn-titlebar-drag,
.quarn-window-controls {
  position: relative;
  z-index: var(--quarn-titlebar-z);
}
.quarn-window-button {
  display: inline-flex;
  align-items: center;
  justify-content: center;
  width: var(--quarn-titlebar-button-width);
  height: 100%;
  margin: 0;
  padding: 0;
  border: 0;
  border-radius: 0;
  box-shadow: none;
  background: transparent;
  color: inherit;
  font: inherit;
}
.quarn-window-button svg {
  width: 16px;
  height: 16px;
  fill: none;
  stroke: currentColor;
  stroke-width: 1.5;
  stroke-linecap: round;
  stroke-linejoin: round;
}
.quarn-window-button:hover:not(:disabled) {
  background: var(--quarn-hover, #efefed);
}
.quarn-window-close:hover:not(:disabled) {
  background: var(--quarn-danger-fill, #c82a30);
  color: #fff;
}
.quarn-window-button:disabled {
  opacity: 0.35;
}
.quarn-window-button:focus {
  outline: none;
}
.quarn-window-button:focus-visible {
  outline: 2px solid var(--quarn-secondary, #555550);
  outline-offset: -2px;
}
@media (forced-colors: active) {
  .quarn-window-button:focus-visible {
    outline-color: Highlight;
  }
}
.quarn-window-status:empty {
  display: none;
}
.quarn-window-status {
  position: absolute;
  right: calc(3 * var(--quarn-titlebar-button-width) + 8px);
  top: 50%;
  transform: translateY(-50%);
  color: var(--quarn-danger, #c82a30);
}
.quarn-window-resize {
  position: fixed;
  z-index: var(--quarn-titlebar-z);
}
.quarn-window-resize-north,
.quarn-window-resize-south {
  left: var(--quarn-titlebar-corner-hit);
  right: var(--quarn-titlebar-corner-hit);
  height: var(--quarn-titlebar-resize-hit);
  cursor: ns-resize;
}
.quarn-window-resize-north { top: 0; }
.quarn-window-resize-south { bottom: 0; }
.quarn-window-resize-east,
.quarn-window-resize-west {
  top: var(--quarn-titlebar-corner-hit);
  bottom: var(--quarn-titlebar-corner-hit);
  width: var(--quarn-titlebar-resize-hit);
  cursor: ew-resize;
}
.quarn-window-resize-east { right: 0; }
.quarn-window-resize-west { left: 0; }
.quarn-window-resize-north-east,
.quarn-window-resize-north-west,
.quarn-window-resize-south-east,
.quarn-window-resize-south-west {
  width: var(--quarn-titlebar-corner-hit);
  height: var(--quarn-titlebar-corner-hit);
}
.quarn-window-resize-north-east { top: 0; right: 0; cursor: nesw-resize; }
.quarn-window-resize-south-west { bottom: 0; left: 0; cursor: nesw-resize; }
.quarn-window-resize-north-west { top: 0; left: 0; cursor: nwse-resize; }
.quarn-window-resize-south-east { bottom: 0; right: 0; cursor: nwse-resize; }
:root[data-quarn-maximized="true"] .quarn-window-resize {
  display: none;
}
)CSS";

// Takes `text` by value and returns the edited copy, so the caller's string is untouched unless it
// is moved in, as chromeScript does for the second pass.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  // The next search starts after the inserted text, so a replacement that itself contains `from`
  // is not rewritten again: with from "AB" and to "xABx", the text "AB" becomes "xABx" after one
  // pass.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::string chromeScript(std::string_view appName) {
  // The origin test goes in first: if the name were substituted first, a name containing the text
  // ON_APP_ORIGIN would then be rewritten too.
  std::string script = replaceAll(std::string(kChromeScript), "ON_APP_ORIGIN", appOriginScriptTest());
  // json::write quotes and escapes the name, so quotes or backslashes in it cannot end the
  // JavaScript string early; a name of Notes becomes "Notes".
  return replaceAll(std::move(script), "APP_NAME", json::write(json::Value(appName)));
}

// Returned without substitutions, as a view of static storage, so it stays valid for the life of
// the program.
std::string_view chromeStyleSheet() { return kChromeStyleSheet; }

}  // namespace folian::host
