// Path data of the 24 × 24 icons; the "document-…" entries are drawn by Icon itself.
export const iconPaths: Record<string, string> = {
  'account-circle':
    'M12 2a10 10 0 1 0 0 20a10 10 0 1 0 0-20z M12 6a3.5 3.5 0 1 0 0 7a3.5 3.5 0 1 0 0-7z M5.5 18.5c1.5-2.5 4-3.5 6.5-3.5s5 1 6.5 3.5',
  add: 'M11 5h2v6h6v2h-6v6h-2v-6H5v-2h6z',
  'chat-bubble-outline': 'M4 3h16a2 2 0 0 1 2 2v11a2 2 0 0 1-2 2H7l-5 4V5a2 2 0 0 1 2-2z M4 5v12.2L6.3 16H20V5z',
  ai: 'M11 2l2.2 6.3l6.3 2.2l-6.3 2.2L11 19l-2.2-6.3L2.5 10.5l6.3-2.2z M19 14l.9 2.1l2.1.9l-2.1.9L19 20l-.9-2.1l-2.1-.9l2.1-.9z',
  send: 'M2 21l21-9L2 3v7l15 2l-15 2z',
  stop: 'M6 6h12v12H6z',
  download: 'M11 3h2v9.2l3.3-3.3l1.4 1.4L12 16l-5.7-5.7l1.4-1.4l3.3 3.3z M5 19h14v2H5z',
  folder: 'M3 6a1 1 0 0 1 1-1h5l2 2h9a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z',
  copy: 'M8 2h11a2 2 0 0 1 2 2v13h-2V4H8z M5 6h10a2 2 0 0 1 2 2v12a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2z M5 8v12h10V8z',
  edit: 'M3 17.25V21h3.75L17.8 9.94l-3.75-3.75z M20.7 7.04a1 1 0 0 0 0-1.41l-2.34-2.34a1 1 0 0 0-1.41 0l-1.83 1.83l3.75 3.75z',
  delete: 'M6 19a2 2 0 0 0 2 2h8a2 2 0 0 0 2-2V7H6z M19 4h-3.5l-1-1h-5l-1 1H5v2h14z',
  'document-txt': '',
  'document-docx': '',
  'document-folder': '',
  'document-task': '',
  'arrow-left': 'M20 11H7.8l5.6-5.6L12 4l-8 8l8 8l1.4-1.4L7.8 13H20z',
  'chevron-right': 'M8.6 16.6L13.2 12L8.6 7.4L10 6l6 6l-6 6z',
  'chevron-left': 'M15.4 16.6L10.8 12l4.6-4.6L14 6l-6 6l6 6z',
  check: 'M9 16.2L4.8 12l-1.4 1.4L9 19L21 7l-1.4-1.4z',
  'check-circle-outline':
    'M12 2a10 10 0 1 0 0 20a10 10 0 1 0 0-20z M12 4a8 8 0 1 1 0 16a8 8 0 1 1 0-16z M10 14.2l-2.6-2.6L6 13l4 4l8-8l-1.4-1.4z',
  'clipboard-list':
    'M9 2h6a1 1 0 0 1 1 1v1h3a1 1 0 0 1 1 1v16a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1h3V3a1 1 0 0 1 1-1z M6 6v14h12V6z M8 9h8v2H8z M8 13h8v2H8z M8 17h5v2H8z',
  list: 'M3 5h2v2H3z M7 5h14v2H7z M3 11h2v2H3z M7 11h14v2H7z M3 17h2v2H3z M7 17h14v2H7z',
  'list-box': 'M4 3h16a1 1 0 0 1 1 1v16a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z M7 7h10v2H7z M7 11h10v2H7z M7 15h7v2H7z',
  'list-box-outline':
    'M4 3h16a1 1 0 0 1 1 1v16a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z M5 5v14h14V5z M7 7h10v2H7z M7 11h10v2H7z M7 15h7v2H7z',
  error: 'M12 2a10 10 0 1 0 0 20a10 10 0 1 0 0-20z M11 7h2v6h-2z M11 15h2v2h-2z',
  style:
    'M12 3a9 9 0 0 0 0 18c.8 0 1.5-.7 1.5-1.5c0-.4-.2-.7-.4-1c-.2-.3-.4-.6-.4-1c0-.8.7-1.5 1.5-1.5H16a5 5 0 0 0 5-5c0-4.4-4-8-9-8z M6.5 12a1.5 1.5 0 1 1 0-3a1.5 1.5 0 1 1 0 3z M9.5 8a1.5 1.5 0 1 1 0-3a1.5 1.5 0 1 1 0 3z M14.5 8a1.5 1.5 0 1 1 0-3a1.5 1.5 0 1 1 0 3z M17.5 12a1.5 1.5 0 1 1 0-3a1.5 1.5 0 1 1 0 3z',
  alarm:
    'M12 4a8 8 0 1 0 0 16a8 8 0 1 0 0-16z M12 6a6 6 0 1 1 0 12a6 6 0 1 1 0-12z M11 8h2v4.4l3 1.8l-1 1.7l-4-2.4z M7.9 2.4L2.4 7L1.1 5.5l5.5-4.6z M16.1 2.4l1.3-1.5l5.5 4.6L21.6 7z',
};

/** Names drawn outlined by the "auto" variant. */
export const OUTLINED_BY_DEFAULT = new Set(['account-circle', 'folder']);
