// Events a test sends to the page itself, where WebDriver's own actions do not reach it.

/** A click through the element's own click(), which reaches elements under overlays too. */
export const jsClick = (driver, el) => driver.executeScript('arguments[0].click();', el);

/** A right-click at the element's centre: the driver's context click sends the page no contextmenu event. */
export const rightClick = (driver, el) =>
  driver.executeScript(
    `const r = arguments[0].getBoundingClientRect();
     arguments[0].dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2,
       clientX: r.left + r.width / 2, clientY: r.top + r.height / 2 }));`,
    el,
  );
