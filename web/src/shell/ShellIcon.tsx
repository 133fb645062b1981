// The shell's own line icons: the rail's pages, folders and documents.

type ShellIconName = 'sidebar' | 'notes' | 'todos' | 'folder' | 'documents' | 'compass';

const SHELL_ICONS: Readonly<Record<ShellIconName, string>> = {
  sidebar: 'M4 5h16v14H4zM9.5 5v14',
  notes: 'M6 3h9l4 4v14H6zM14 3v5h5M9 12h7M9 16h5',
  todos: 'M4 6l2 2 3-3M4 12l2 2 3-3M4 18l2 2 3-3M12 7h8M12 13h8M12 19h8',
  folder:
    'M3.5 7a1.5 1.5 0 0 1 1.5-1.5h4l2 2h8a1.5 1.5 0 0 1 1.5 1.5v8.5a1.5 1.5 0 0 1-1.5 1.5H5a1.5 1.5 0 0 1-1.5-1.5z',
  documents: 'M8 3h10v14H8zM5 7v14h10',
  compass: 'M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18zM15.5 8.5l-2 5-5 2 2-5z',
};

export function ShellIcon({ name }: { name: string }) {
  const path = name in SHELL_ICONS ? SHELL_ICONS[name as ShellIconName] : SHELL_ICONS.documents;
  return (
    <svg className="icon" viewBox="0 0 24 24" aria-hidden="true" data-icon={name}>
      <path d={path} />
    </svg>
  );
}
