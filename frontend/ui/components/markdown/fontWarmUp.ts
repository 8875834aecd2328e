import { classOf, type StyledKind } from './markdownPipeline';

// One small piece of each kind of formatted text, Chinese and Latin, so that every font a reply uses
// (sizes, weights, italics, monospace, and their fallback for Chinese) is found before the first
// reply needs it. Found during a reply's first layout, they cost that frame tens of milliseconds.
const c = (kind: StyledKind) => classOf(kind);
const PIECES = [
  `<h1 class="${c('h1')}">标题 Title</h1>`,
  `<h2 class="${c('h2')}">标题 Title</h2>`,
  `<h3 class="${c('h3')}">标题 Title</h3>`,
  `<p class="${c('p')}">正文 Text <a class="${c('a')}">链接 link</a> <del class="${c('del')}">删除 del</del></p>`,
  `<p class="${c('p')}"><strong class="${c('strong')}">粗体 bold</strong> <em class="${c('em')}">斜体 italic</em></p>`,
  `<p class="${c('p')}"><code class="${c('code')}">代码 code</code></p>`,
  `<blockquote class="${c('blockquote')}"><p class="${c('p')}">引用 quote</p></blockquote>`,
  `<table class="${c('table')}"><thead class="${c('thead')}"><tr class="${c('tr')}"><th class="${c('th')}">表头 th</th></tr></thead>` +
    `<tbody class="${c('tbody')}"><tr class="${c('tr')}"><td class="${c('td')}">单元 td</td></tr></tbody></table>`,
  `<div class="${c('code-box')}"><div class="${c('code-header')}">js</div><pre class="${c('pre')}"><code class="hljs">` +
    '<span class="hljs-comment">// 注释 comment</span> <span class="hljs-keyword">const</span> a = ' +
    '<span class="hljs-string">"字符串"</span> + <span class="hljs-number">1</span>;</code></pre></div>',
];

let started = false;

/** Lays the pieces out unseen in a Markdown container with `containerStyle`, one per task so that
 *  typing stays smooth; the style sheet of the element classes must be in the page. */
export function warmUpFonts(containerStyle: string): void {
  if (started || typeof document === 'undefined') return;
  started = true;
  const host = document.createElement('div');
  host.setAttribute('aria-hidden', 'true');
  host.style.cssText = 'position: fixed; left: -10000px; top: 0; width: 800px; visibility: hidden; pointer-events: none';
  const body = document.createElement('div');
  body.className = 'markdown-body';
  body.style.cssText = containerStyle;
  host.appendChild(body);
  let next = 0;
  const step = () => {
    if (next === 0) document.body.appendChild(host);
    body.insertAdjacentHTML('beforeend', PIECES[next]);
    void host.offsetHeight;
    if (++next < PIECES.length) setTimeout(step, 0);
    else host.remove();
  };
  setTimeout(step, 0);
}
