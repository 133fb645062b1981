// The icons of the fixed views, and the colour dot of a project or place.

import { Icon, type IconName } from '../../../ui/Icon.tsx';

// The two view icons the shared set does not draw.
const OWN: Readonly<Record<string, string>> = {
  'list-todo': 'M4 6l1.5 1.5L8 5M4 12l1.5 1.5L8 11M4 18l1.5 1.5L8 17M11 6h9M11 12h9M11 18h9',
  'circle-dashed':
    'M10.1 3.2a9 9 0 0 1 3.8 0M17.6 5a9 9 0 0 1 2.2 3.2M20.8 13.9a9 9 0 0 1-1.6 3.5M15.8 20.2a9 9 0 0 1-3.8.8M8.2 20.2a9 9 0 0 1-3.2-2.4M3.2 13.9a9 9 0 0 1 0-3.8M5 6.4a9 9 0 0 1 3.2-2.4',
};

export function ViewIcon({ name }: { name: string }) {
  const own = OWN[name];
  if (own === undefined) return <Icon name={name as IconName} />;
  return (
    <svg className="icon" viewBox="0 0 24 24" aria-hidden="true" data-icon={name}>
      <path d={own} />
    </svg>
  );
}

export function ColourDot({ colour }: { colour: string | undefined }) {
  return <span className="todos-dot" aria-hidden="true" style={{ background: `var(--label-${colour ?? 'gray'})` }} />;
}
