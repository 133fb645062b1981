export { QuickAdd, type QuickAddProps, DEFAULT_HINT, DEFAULT_PLACEHOLDER } from './QuickAdd.tsx';
export type { QuickDefaults } from './quickModel.ts';
