import type { CSSProperties } from 'react';

// The one owner of how code looks: inline records for code boxes and the page's highlight sheet.
export const MONOSPACE_STACK = '"SFMono-Regular", "Consolas", "Liberation Mono", "Menlo", monospace';
const STYLE_ELEMENT_ID = 'code-styles-dynamic';

interface CodeStyleConfig {
  codeColor: string;
  stringColor: string;
  commentColor: string;
  keywordColor: string;
  numberColor: string;
  fontSize: string;
  lineHeight: number;
}

export interface CodeReactStyles {
  codeBlock: CSSProperties;
  codeBlockHeader: CSSProperties;
  codeBlockContent: CSSProperties;
  inlineCode: CSSProperties;
}

export class CodeStyleManager {
  private static instance: CodeStyleManager | undefined;

  private readonly config: CodeStyleConfig = {
    codeColor: '#333333',
    stringColor: '#555555',
    commentColor: '#aaaaaa',
    keywordColor: '#d73a49',
    numberColor: '#005cc5',
    fontSize: '14px',
    lineHeight: 1.4,
  };

  private constructor() {}

  static getInstance(): CodeStyleManager {
    if (!CodeStyleManager.instance) CodeStyleManager.instance = new CodeStyleManager();
    return CodeStyleManager.instance;
  }

  getReactStyles(): CodeReactStyles {
    const c = this.config;
    return {
      codeBlock: {
        position: 'relative',
        background: 'transparent',
        border: '1px solid #e1e4e8',
        borderRadius: '6px',
        padding: 0,
        overflow: 'hidden',
        marginBottom: '16px',
        fontFamily: MONOSPACE_STACK,
        fontWeight: 'normal',
      },
      codeBlockHeader: {
        background: '#e5e5e5',
        padding: '8px 16px',
        borderBottom: '1px solid #e1e4e8',
        fontSize: '12px',
        color: '#586069',
        fontWeight: 500,
        textTransform: 'uppercase',
        letterSpacing: '0.5px',
      },
      codeBlockContent: {
        color: c.codeColor,
        fontSize: c.fontSize,
        lineHeight: c.lineHeight,
        background: 'transparent',
        padding: '16px',
        overflow: 'auto',
        maxHeight: '500px',
      },
      inlineCode: {
        color: c.codeColor,
        background: '#f1f3f4',
        padding: '2px 6px',
        borderRadius: '3px',
        fontSize: c.fontSize,
        fontFamily: MONOSPACE_STACK,
        fontWeight: 'normal',
      },
    };
  }

  getCSSStyles(): string {
    const c = this.config;
    return `/* code block and syntax highlight colours */
pre, code { background: transparent !important; }
pre code { margin: 0 !important; padding: 0 !important; display: block !important; }
pre { scrollbar-width: thin; scrollbar-color: #cccccc transparent; }
pre::-webkit-scrollbar { height: 4px !important; width: 8px !important; }
pre::-webkit-scrollbar-track { background: transparent !important; }
pre::-webkit-scrollbar-thumb { background: #cccccc !important; border-radius: 2px !important; border: none !important; }
pre::-webkit-scrollbar-thumb:hover { background: #999999 !important; }
pre::-webkit-scrollbar-button { display: none !important; }
.hljs, .hljs-comment, .hljs-quote, .hljs-string, .hljs-keyword, .hljs-number, .hljs-literal, .hljs-title, .hljs-section { background: transparent !important; color: inherit !important; }
.hljs-comment, .hljs-quote { color: ${c.commentColor} !important; font-style: italic; font-weight: normal; }
.hljs-string, .hljs-meta .hljs-string { color: ${c.stringColor} !important; font-weight: normal !important; }
.hljs-keyword, .hljs-selector-tag, .hljs-title, .hljs-section { color: ${c.keywordColor} !important; font-weight: bold !important; }
.hljs-number, .hljs-literal { color: ${c.numberColor} !important; font-weight: bold !important; }
pre code.hljs .hljs-comment { color: ${c.commentColor} !important; font-style: italic; }
pre code.hljs .hljs-string { color: ${c.stringColor} !important; font-weight: normal !important; }
`;
  }

  applyToPage(): void {
    const existing = document.getElementById(STYLE_ELEMENT_ID);
    if (existing) existing.remove();
    const el = document.createElement('style');
    el.id = STYLE_ELEMENT_ID;
    el.textContent = this.getCSSStyles();
    document.head.appendChild(el);
  }
}

export const codeStyleManager = CodeStyleManager.getInstance();
