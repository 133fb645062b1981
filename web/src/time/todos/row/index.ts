// The todo pieces other pages render.

export { TodoRow, type TodoRowProps } from './TodoRow.tsx';
export { TodoCard, type TodoCardProps } from './TodoCard.tsx';
export type { TodoView, TodoStatus } from './todoView.ts';
export { openRowMenu } from './rowMenu.ts';
