// What this build of the workspace is: its kind names the envelope's `app`
// field, the local database and backup files; the other fields are the words
// the first-run and unlock screens show. The core holds the same constants
// (a test compares the two).

export interface AppDescriptor {
  readonly kind: string;
  readonly label: string;
  readonly promise: string;
  readonly description: string;
}

export const appDescriptor: AppDescriptor = Object.freeze({
  kind: 'folian',
  label: 'Folian',
  promise: 'Documents, without the searching.',
  description: 'Important documents and their details, kept together.',
});
