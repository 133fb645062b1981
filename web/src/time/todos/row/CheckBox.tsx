// The round check box of a todo's row and card: ticks or reopens the todo
// without opening it.

import { TodoIcon } from './TodoIcon.tsx';

export function CheckBox({
  checked,
  onToggle,
  label,
  rowControl = false,
}: {
  checked: boolean;
  onToggle: () => void;
  label: string;
  /** One of the row's controls that Left and Right move between. */
  rowControl?: boolean;
}) {
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={checked}
      aria-label={label}
      className="todo-check"
      data-row-control={rowControl ? '' : undefined}
      tabIndex={-1}
      onClick={(event) => {
        event.stopPropagation();
        onToggle();
      }}
    >
      {checked ? <TodoIcon name="check" /> : null}
    </button>
  );
}
