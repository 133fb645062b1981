// The create sheet (kind `new`): a name for a new page or folder. A page
// opens once made; a refusal shows at the name (or under the form) and the
// typed name stays, also as the sheet's draft when it is closed.

import { useEffect, useMemo, useRef, useState } from 'react';
import type { CoreError } from '../../core/types.ts';
import { useWorkspace } from '../../shell/workspaceContext.ts';
import { SheetFrame, useSheetDraft, type SheetProps } from '../../ui/SheetHost.tsx';
import { createFormOf } from './createModel.ts';
import './notePage.css';

const NAME_ID = 'create-name';

export default function CreateSheet({ args, draft, close }: SheetProps) {
  const space = useWorkspace();
  const core = space.coreClient;
  const form = useMemo(() => {
    const types = core.typesList();
    return createFormOf(args, types.ok ? types.value : []);
  }, [core, args]);
  const [name, setName] = useState(() => (typeof draft === 'string' ? draft : (args.title ?? '')));
  const [error, setError] = useState<CoreError | null>(null);
  const [busy, setBusy] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const report = useSheetDraft();

  useEffect(() => {
    report(name.trim() === '' ? null : { dirty: true, snapshot: () => name });
  }, [report, name]);
  useEffect(() => {
    input.current?.focus();
  }, []);

  if ('refusal' in form) {
    return (
      <SheetFrame title={form.title} onClose={close} secondary={{ label: 'Close', run: close }}>
        <p className="create-hint">{form.refusal}</p>
      </SheetFrame>
    );
  }

  const submit = async () => {
    if (busy) return;
    setBusy(true);
    const failed: { error?: CoreError } = {};
    const result = await space.write.dispatch(form.op, form.args(name), {
      onError: (e) => {
        failed.error = e;
      },
    });
    setBusy(false);
    if (result === undefined) {
      setError(failed.error ?? { code: 'invalid', message: 'Could not create it' });
      input.current?.focus();
      return;
    }
    report(null);
    const made = result.changes.find((c) => c.kind === 'rec' && c.before === null)?.id;
    const route = form.op === 'page.create' && made !== undefined ? core.routeOf(made) : null;
    if (result.nav !== undefined && form.op === 'page.create') void space.go(result.nav);
    else if (route?.ok) void space.go(route.value);
    else close();
  };

  // The name is the form's one field, so any refusal that names a field shows at it.
  const atField = error?.field !== undefined;
  const message = error?.message ?? '';
  // A refusal with a name that would be accepted offers it.
  const hint =
    error?.hint === undefined ? null : (
      <button
        type="button"
        className="button-link"
        onClick={() => {
          setName(error.hint ?? '');
          setError(null);
          input.current?.focus();
        }}
      >
        Use “{error.hint}”
      </button>
    );
  return (
    <SheetFrame
      title={form.title}
      onClose={close}
      secondary={{ label: 'Cancel', run: close }}
      primary={{ label: form.button, run: () => void submit(), disabled: name.trim() === '', busy }}
    >
      <form
        className="create-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (name.trim() !== '') void submit();
        }}
      >
        <div className="create-field">
          <label htmlFor={NAME_ID}>Name</label>
          <input
            id={NAME_ID}
            ref={input}
            value={name}
            placeholder={form.placeholder}
            autoComplete="off"
            aria-invalid={atField ? true : undefined}
            aria-describedby={atField ? `${NAME_ID}-error` : undefined}
            onChange={(event) => {
              setName(event.currentTarget.value);
            }}
          />
          {atField ? (
            <p className="field-error" id={`${NAME_ID}-error`} role="alert">
              {message}
            </p>
          ) : null}
          {atField ? hint : null}
        </div>
        {error !== null && !atField ? (
          <>
            <p className="field-error" role="alert">
              {message}
            </p>
            {hint}
          </>
        ) : null}
      </form>
    </SheetFrame>
  );
}
