// The relation picker "Project" with its clear entry, for a todo's "Project…"
// and the selection's "Move to project…".

import type { VaultRecord } from '../../../core/vault.ts';
import { RelationPicker, type RelationCandidate } from '../../../ui/RelationPicker.tsx';
import type { TodoEnv } from '../row/todoEnv.ts';

function projectCandidates(records: readonly VaultRecord[]): RelationCandidate[] {
  return records
    .filter((r) => r.type === 'project')
    .map((r) => ({
      id: r.id,
      type: 'project',
      title: typeof r.title === 'string' ? r.title : '',
      ...(typeof r.updated === 'string' ? { updated: r.updated } : {}),
      ...(r.archived === true || typeof r.archived === 'string' ? { archived: true } : {}),
    }));
}

/** Opens "Project" at the anchor; `onpick` gets the project's id, or null for none. */
export function openProjectPicker(
  env: TodoEnv,
  records: readonly VaultRecord[],
  anchor: HTMLElement | null,
  current: string | null,
  onpick: (id: string | null) => void,
): void {
  const candidates = projectCandidates(records);
  const fold = (text: string) => {
    const answer = env.core.textNormalize(text);
    return answer.ok ? answer.value : text.toLowerCase();
  };
  env.overlays.pickers.openPicker(
    {
      kind: 'relation',
      label: 'Project',
      render: ({ initialQuery, close }) => (
        <RelationPicker
          request={{
            label: 'Project',
            to: ['project'],
            selected: current === null ? [] : [current],
            allowClear: true,
            onpick,
          }}
          candidates={candidates}
          fold={fold}
          initialQuery={initialQuery}
          close={close}
        />
      ),
    },
    anchor,
  );
}
