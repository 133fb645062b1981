// Every feature of this build, in the order they register. The workspace
// names none of them; main.tsx hands this list to the app.

import { notesFeature } from './documents/notes/feature.ts';
import type { Feature } from './shell/registry.ts';
import { remindersFeature } from './time/reminders/feature.ts';
import { todosFeature } from './time/todos/feature.ts';
import { whenFeature } from './time/when/feature.ts';

export const features: readonly Feature[] = [notesFeature, todosFeature, remindersFeature, whenFeature];
