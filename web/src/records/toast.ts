// The toast as the write layer hands it to the overlay that shows it.

export interface Toast {
  kind: 'success' | 'error' | 'plain';
  text: string;
  /** A part of `text` to emphasize. */
  name?: string;
  /** The transaction an Undo button undoes; no button without it. */
  undo?: string;
}

export interface ToastSink {
  show(toast: Toast): void;
}
