// The field strip under an expanded row: the day buttons and "When…" (or the
// read-only time of an outside calendar), then Reminder, Deadline, Repeat,
// Context, People, About, Delete and the button that opens the todo's sheet.
// Every property change runs quietly through the generic property change.

import { useMemo, type MouseEvent } from 'react';
import type { When } from '../../../core/dateTypes.ts';
import type { OpResult, VaultRecord } from '../../../core/vault.ts';
import { RelationPicker, type RelationCandidate, type RelationRequest } from '../../../ui/RelationPicker.tsx';
import { TodoIcon, type TodoIconName } from './TodoIcon.tsx';
import { recordOf, useTodoEnv, type TodoEnv } from './todoEnv.ts';
import type { TodoFacts } from './todoFacts.ts';
import type { TodoView } from './todoView.ts';
import { applyWhen } from '../../when/applyWhen.ts';
import { reminderChoiceViews, whenOfView } from '../../when/whenModel.ts';
import { openWhenPopover } from '../../when/whenPopover.ts';
import { fieldDays, outsideLabel, type DayButton } from './stripModel.ts';

export const OUTSIDE_TIP = 'Change it in Google Calendar';

/** The reminder picker's entry that opens the When picker on the reminder. */
const CUSTOM = 'custom';

/** Record types each relation picker offers, and those it may create. */
export const RELATIONS = {
  context: {
    to: ['project', 'place'],
    create: [
      { type: 'project', label: 'Project' },
      { type: 'place', label: 'Place' },
    ],
  },
  people: { to: ['person'], create: [{ type: 'person', label: 'Person' }] },
  about: {
    to: ['note', 'item', 'topic', 'person', 'org', 'place', 'project', 'invoice'],
    create: [
      { type: 'person', label: 'Person' },
      { type: 'org', label: 'Organization' },
      { type: 'place', label: 'Place' },
      { type: 'project', label: 'Project' },
    ],
  },
} as const;

function StripButton({
  icon,
  label,
  pressed,
  onClick,
  danger,
  tip,
}: {
  icon?: TodoIconName;
  label: string;
  pressed?: boolean;
  onClick: (event: MouseEvent<HTMLButtonElement>) => void;
  danger?: boolean;
  tip?: string;
}) {
  return (
    <button
      type="button"
      className="strip-button"
      aria-pressed={pressed}
      data-danger={danger === true ? '' : undefined}
      data-tooltip={tip}
      onClick={(event) => {
        event.stopPropagation();
        onClick(event);
      }}
    >
      {icon === undefined ? null : <TodoIcon name={icon} />}
      <span>{label}</span>
    </button>
  );
}

function candidatesOf(records: readonly VaultRecord[]): RelationCandidate[] {
  return records.map((r) => ({
    id: r.id,
    type: r.type === 'item' && r.body !== undefined ? 'note' : r.type,
    title: typeof r.title === 'string' ? r.title : '',
    ...(typeof r.updated === 'string' ? { updated: r.updated } : {}),
    ...(r.archived === true ? { archived: true } : {}),
  }));
}

/** The id of the record a `page.create` made. */
function createdId(result: OpResult | undefined): string | null {
  const change = result?.changes.find((c) => c.kind === 'rec' && c.before === null);
  return change === undefined ? null : change.id;
}

function fold(env: TodoEnv): (text: string) => string {
  return (text) => {
    const answer = env.core.textNormalize(text);
    return answer.ok ? answer.value : text.toLowerCase();
  };
}

export default function FieldStrip({
  todo,
  facts,
  env,
  today,
  inSheet = false,
}: {
  todo: TodoView;
  facts: TodoFacts;
  env: TodoEnv;
  today: string;
  /** In the todo's sheet, whose When picker stands above: no day, reminder, repeat or open buttons. */
  inSheet?: boolean;
}) {
  const { records } = useTodoEnv();
  const days = useMemo(() => fieldDays(env.core, today), [env, today]);
  const candidates = useMemo(() => candidatesOf(records), [records]);
  const id = todo.id;
  const when = whenOfView(env.core, todo);
  const whenDeps = { core: env.core, dispatch: env.dispatch };
  const setProp = (key: string, value: unknown) => env.dispatch('prop.set', { id, key, value }, { quiet: true });

  const relation = (
    anchor: HTMLElement,
    request: Omit<RelationRequest, 'oncreate'>,
    creatable: RelationRequest['creatable'],
  ) => {
    env.overlays.pickers.openPicker(
      {
        kind: 'relation',
        label: request.label,
        render: ({ initialQuery, close }) => (
          <RelationPicker
            request={{
              ...request,
              ...(creatable === undefined ? {} : { creatable }),
              oncreate: async (type, title) =>
                createdId(await env.dispatch('page.create', { type, title }, { quiet: true })),
            }}
            candidates={candidates}
            fold={fold(env)}
            initialQuery={initialQuery}
            close={close}
          />
        ),
      },
      anchor,
    );
  };

  // The When picker as a popover; a plain date picker while the workspace has no When picker.
  const openWhen = (anchor: HTMLElement, mode: 'when' | 'reminder' = 'when') => {
    if (openWhenPopover(todo.id, anchor, mode)) return;
    env.overlays.pickers.openPicker(
      {
        kind: 'date',
        label: 'When',
        value: todo.day ?? null,
        onpick: (day) => {
          const next = { ...when };
          if (day === null) {
            delete next.day;
            delete next.time;
          } else next.day = day;
          void applyWhen(todo, next, whenDeps);
        },
      },
      anchor,
    );
  };

  const openReminder = (anchor: HTMLElement) => {
    // The choices a todo without a day cannot take are left out; "Custom…"
    // opens the When picker on its reminder.
    const choices = reminderChoiceViews(env.core, when, today).filter((c) => c.disabled === null);
    const checked = choices.find((c) => c.checked)?.key ?? (when.reminder === undefined ? null : CUSTOM);
    env.overlays.pickers.openPicker(
      {
        kind: 'options',
        label: 'Reminder',
        options: [...choices.map((c) => c.key), CUSTOM],
        labels: { ...Object.fromEntries(choices.map((c) => [c.key, c.label])), [CUSTOM]: 'Custom…' },
        value: checked,
        allowClear: when.reminder !== undefined,
        onpick: (key) => {
          if (key === CUSTOM) {
            openWhen(anchor, 'reminder');
            return;
          }
          const next = { ...when };
          const reminder = choices.find((c) => c.key === key)?.reminder ?? null;
          if (reminder === null) delete next.reminder;
          else next.reminder = reminder;
          void applyWhen(todo, next, whenDeps);
        },
      },
      anchor,
    );
  };

  const openRepeat = (anchor: HTMLElement) => {
    const choices = env.core.dateCall<{ key: string; label: string }[]>('repeatChoices', []);
    const list = choices.ok ? choices.value.filter((c) => c.key !== '') : [];
    env.overlays.pickers.openPicker(
      {
        kind: 'options',
        label: 'Repeat',
        options: list.map((c) => c.key),
        labels: Object.fromEntries(list.map((c) => [c.key, c.label])),
        value: todo.repeat ?? null,
        allowClear: true,
        onpick: (rule) => {
          const next = { ...when };
          if (rule === null) delete next.repeat;
          else next.repeat = rule as NonNullable<When['repeat']>;
          void applyWhen(todo, next, whenDeps);
        },
      },
      anchor,
    );
  };

  const repeatLabel = (): string => {
    if (todo.repeat === undefined) return 'Repeat';
    const choices = env.core.dateCall<{ key: string; label: string }[]>('repeatChoices', []);
    return (choices.ok ? choices.value.find((c) => c.key === todo.repeat)?.label : undefined) ?? 'Repeat';
  };

  const dayButton = (b: DayButton) => (
    <StripButton
      key={b.label}
      label={b.label}
      pressed={todo.day === b.day}
      onClick={() => void applyWhen(todo, { ...when, day: b.day }, whenDeps)}
    />
  );

  const known = days.some((b) => b.day === todo.day);
  const outside = facts.outside ? outsideLabel(env.core, facts.record, today) : null;
  const calendarName = facts.record === null ? '' : calendarTitle(env, facts.record);
  const about = facts.about;

  return (
    <div className="field-strip" role="group" aria-label="Fields">
      {inSheet ? null : outside !== null ? (
        <span className="strip-outside" data-tooltip={OUTSIDE_TIP}>
          <TodoIcon name="calendar" />
          {`${outside} · ${calendarName}`}
        </span>
      ) : (
        <>
          {days.map(dayButton)}
          <StripButton
            icon="calendar"
            label={!known && todo.day !== undefined && facts.labels.day !== '' ? facts.labels.day : 'When…'}
            onClick={(event) => {
              openWhen(event.currentTarget);
            }}
          />
        </>
      )}
      {inSheet ? null : (
        <StripButton
          icon="bell"
          label={
            facts.labels.reminderAt === null ? 'Reminder' : `${facts.labels.reminderDate} ${facts.labels.reminderTime}`
          }
          onClick={(event) => {
            openReminder(event.currentTarget);
          }}
        />
      )}
      <StripButton
        icon="flag"
        label={facts.labels.deadline === '' ? 'Deadline' : `Due ${facts.labels.deadline}`}
        onClick={(event) => {
          env.overlays.pickers.openPicker(
            {
              kind: 'date',
              label: 'Deadline',
              value: todo.deadline ?? null,
              onpick: (day) => void setProp('deadline', day),
            },
            event.currentTarget,
          );
        }}
      />
      {facts.outside || inSheet ? null : (
        <StripButton
          icon="repeat"
          label={repeatLabel()}
          onClick={(event) => {
            openRepeat(event.currentTarget);
          }}
        />
      )}
      <StripButton
        icon="box"
        label={facts.context?.title ?? 'Context'}
        onClick={(event) => {
          relation(
            event.currentTarget,
            {
              label: 'Context',
              to: RELATIONS.context.to,
              selected: todo.context === undefined ? [] : [todo.context],
              allowClear: true,
              onpick: (picked) => void setProp('context', picked),
            },
            RELATIONS.context.create,
          );
        }}
      />
      <StripButton
        icon="person"
        label={facts.people.length === 0 ? 'People' : facts.people.map((p) => p.short).join(', ')}
        onClick={(event) => {
          const current = new Set(todo.people);
          relation(
            event.currentTarget,
            {
              label: 'People',
              to: RELATIONS.people.to,
              many: true,
              selected: todo.people,
              onpick: (picked) => {
                if (picked === null) return;
                const op = current.has(picked) ? 'unlink' : 'link';
                if (op === 'link') current.add(picked);
                else current.delete(picked);
                void env.dispatch(op, { id, rel: 'people', to: picked }, { quiet: true });
              },
            },
            RELATIONS.people.create,
          );
        }}
      />
      <StripButton
        icon="link"
        label={about?.title ?? 'About'}
        onClick={(event) => {
          relation(
            event.currentTarget,
            {
              label: 'About',
              to: RELATIONS.about.to,
              selected: todo.about === undefined ? [] : [todo.about],
              allowClear: true,
              onpick: (picked) => void setProp('about', picked),
            },
            RELATIONS.about.create,
          );
        }}
      />
      {facts.outside ? null : (
        <StripButton icon="trash" label="Delete" danger onClick={() => void env.remove(id, todo.text)} />
      )}
      {inSheet ? null : (
        <StripButton
          icon="open"
          label="Open"
          tip="Open the todo"
          onClick={() => {
            env.openSheet('todo', todo.slug);
          }}
        />
      )}
    </div>
  );
}

function calendarTitle(env: TodoEnv, record: VaultRecord): string {
  const time = record.time as { calendar?: unknown } | undefined;
  const calendar = typeof time?.calendar === 'string' ? time.calendar : '';
  const named = recordOf(env.core, calendar);
  return typeof named?.title === 'string' ? named.title : calendar;
}
