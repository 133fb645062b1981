// The "Add reminder" popover's contents: an optional label, the reminder
// presets and "Custom…" (a When picker in reminder mode), and the add button.
// A refusal stays in the popover with the typed label; success closes it.

import { useId, useRef, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import { useWorkspace } from '../../shell/workspaceContext.ts';
import { newKey, reminderPresets, type PresetEntry } from './reminderModel.ts';
import { WhenPicker } from './WhenPicker.tsx';

interface Props {
  id: string;
  /** Typed before the field existed: the start of the label. */
  initialQuery?: string;
  close: () => void;
}

const LABEL_MAX = 80;

export default function ReminderPopover({ id, initialQuery = '', close }: Props) {
  const space = useWorkspace();
  const core = space.coreClient;
  const { now } = useSyncExternalStore(space.now.subscribe, space.now.getSnapshot);
  const [entries] = useState<PresetEntry[]>(() => [
    ...reminderPresets(core, now),
    { key: 'custom', label: 'Custom…', at: null, date: '' },
  ]);
  const [selected, setSelected] = useState(() =>
    Math.max(
      0,
      entries.findIndex((e) => e.key === 'tomorrow'),
    ),
  );
  const [label, setLabel] = useState(initialQuery.slice(0, LABEL_MAX));
  const [error, setError] = useState('');
  const [custom, setCustom] = useState(false);
  const running = useRef(false);
  const listId = useId();

  const add = async (at: string) => {
    if (running.current) return;
    running.current = true;
    setError('');
    const text = label.trim();
    const entry = text === '' ? { at } : { at, label: text };
    const result = await space.write.dispatch(
      'reminder.add',
      { id, key: newKey(core), entry },
      {
        onError: (e) => {
          setError(e.message);
        },
      },
    );
    running.current = false;
    if (result !== undefined) close();
  };

  const take = (index: number) => {
    const entry = entries[index];
    if (entry === undefined) return;
    if (entry.at === null) setCustom(true);
    else void add(entry.at);
  };

  const onKey = (event: KeyboardEvent) => {
    if (custom) return;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setSelected((i) => (i + step + entries.length) % entries.length);
    } else if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      take(selected);
    }
  };

  return (
    <div className="reminder-popover" onKeyDown={onKey}>
      <h2 className="when-heading">Add reminder</h2>
      <input
        className="input"
        type="text"
        aria-label="What about? (optional)"
        placeholder="What about? (optional)"
        maxLength={LABEL_MAX}
        autoFocus
        value={label}
        onChange={(e) => {
          setLabel(e.target.value);
        }}
      />
      <p className="picker-result" data-error="" role="alert">
        {error}
      </p>
      {custom ? (
        <WhenPicker
          when={{}}
          compact
          mode="reminder"
          autoFocus
          onChange={(next) => {
            if (next.reminder !== undefined && 'at' in next.reminder) void add(next.reminder.at);
          }}
        />
      ) : (
        <>
          <div className="date-shortcuts" role="listbox" id={listId} aria-label="When">
            {entries.map((entry, index) => (
              <div
                key={entry.key}
                role="option"
                className="picker-entry reminder-option"
                aria-selected={index === selected}
                onPointerEnter={() => {
                  setSelected(index);
                }}
                onClick={() => {
                  setSelected(index);
                  take(index);
                }}
              >
                <span>{entry.label}</span>
                <span className="picker-hint">{entry.date}</span>
              </div>
            ))}
          </div>
          <button
            type="button"
            className="primary"
            onClick={() => {
              take(selected);
            }}
          >
            Add reminder ↵
          </button>
        </>
      )}
    </div>
  );
}
