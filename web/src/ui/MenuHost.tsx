// The menu host: the open menu beside its anchor (a bottom sheet over a
// backdrop on phones), with an optional filter, keyboard movement among the
// enabled entries, and the menu layer.

import { useEffect, useRef, useState, useSyncExternalStore, type CSSProperties, type KeyboardEvent } from 'react';
import { Icon } from './Icon.tsx';
import type { LayerStack } from './layers.ts';
import { filterMenu, firstEnabled, isEnabled, lastEnabled, stepEnabled, type MenuItem } from './menuModel.ts';
import type { MenuStore, OpenMenu } from './menuStore.ts';
import { standsBack } from './standBack.ts';
import { useFloating, usePhone } from './useFloating.ts';

interface Props {
  store: MenuStore;
  layers: LayerStack;
  /** Text folding for the filter (the core's normalizeText). */
  fold: (text: string) => string;
}

export function MenuHost({ store, layers, fold }: Props) {
  const menu = useSyncExternalStore(store.subscribe, store.current);
  if (menu === null) return null;
  return <Menu key={menu.id} menu={menu} store={store} layers={layers} fold={fold} />;
}

function Menu({
  menu,
  store,
  layers,
  fold,
}: {
  menu: OpenMenu;
  store: MenuStore;
  layers: LayerStack;
  fold: (text: string) => string;
}) {
  const { options } = menu;
  const ref = useRef<HTMLDivElement>(null);
  const filterRef = useRef<HTMLInputElement>(null);
  const phone = usePhone();
  const [query, setQuery] = useState('');
  const [checked, setChecked] = useState<ReadonlySet<string>>(
    () => new Set(menu.items.filter((i) => i.checked).map((i) => i.id)),
  );
  const shown = filterMenu(menu.items, query, fold);
  const [active, setActive] = useState(() => firstEnabled(shown));
  const current = shown[active] !== undefined && isEnabled(shown[active]) ? active : firstEnabled(shown);
  const placement = useFloating(ref, menu.anchor, menu.point, !phone);

  useEffect(() => {
    const unregister = layers.register('menu', () => {
      store.closeMenu();
    });
    (filterRef.current ?? ref.current)?.focus();
    return unregister;
  }, [layers, store]);

  useEffect(() => {
    if (phone) return;
    const onPointer = (event: PointerEvent) => {
      const target = event.target;
      if (!(target instanceof Node) || standsBack()) return;
      if (ref.current?.contains(target) || menu.anchor?.contains(target)) return;
      store.closeMenu(false);
    };
    document.addEventListener('pointerdown', onPointer, true);
    return () => {
      document.removeEventListener('pointerdown', onPointer, true);
    };
  }, [phone, menu.anchor, store]);

  const run = (item: MenuItem) => {
    if (!isEnabled(item)) return;
    if (item.keep) {
      setChecked((last) => {
        const next = new Set(last);
        if (next.has(item.id)) next.delete(item.id);
        else next.add(item.id);
        return next;
      });
      item.run?.();
      return;
    }
    store.closeMenu();
    item.run?.();
  };

  const onKey = (event: KeyboardEvent) => {
    const inFilter = event.target === filterRef.current;
    switch (event.key) {
      case 'ArrowDown':
      case 'ArrowUp':
        event.preventDefault();
        setActive(stepEnabled(shown, current, event.key === 'ArrowDown' ? 1 : -1));
        return;
      case 'Home':
      case 'End':
        if (inFilter) return;
        event.preventDefault();
        setActive(event.key === 'Home' ? firstEnabled(shown) : lastEnabled(shown));
        return;
      case 'Enter':
      case ' ': {
        if (event.key === ' ' && inFilter) return;
        event.preventDefault();
        const item = shown[current];
        if (item !== undefined) run(item);
        return;
      }
      case 'Escape':
        if (standsBack()) return;
        event.preventDefault();
        event.stopPropagation();
        store.closeMenu();
        return;
      case 'Tab':
        event.preventDefault();
        store.closeMenu();
        return;
      case 'Backspace':
        if (inFilter && query === '' && options.back) {
          event.preventDefault();
          options.back();
        }
        return;
      default:
    }
  };

  const style: CSSProperties | undefined = phone
    ? undefined
    : {
        left: placement?.x ?? 0,
        top: placement?.y ?? 0,
        maxHeight: placement?.maxHeight,
        minWidth: options.minWidth,
        opacity: placement === null ? 0 : undefined,
      };
  const label = options.label ?? 'Actions';
  const nothing = firstEnabled(shown) < 0;

  const box = (
    <div
      ref={ref}
      className={phone ? 'menu floating bottom-sheet' : 'menu floating'}
      role="menu"
      aria-label={label}
      aria-activedescendant={current >= 0 ? `menu-${String(menu.id)}-${String(current)}` : undefined}
      tabIndex={-1}
      style={style}
      onKeyDown={onKey}
    >
      {options.search === undefined ? null : (
        <input
          ref={filterRef}
          className="input menu-filter"
          type="text"
          aria-label={options.search}
          placeholder={options.search}
          value={query}
          onChange={(e) => {
            setQuery(e.target.value);
            setActive(0);
          }}
        />
      )}
      {shown.map((item, index) => {
        if (item.separator)
          return <div key={`${item.id}-${String(index)}`} role="separator" className="menu-separator" />;
        if (item.group) {
          return (
            <div key={item.id} className="menu-group" role="presentation">
              {item.label}
            </div>
          );
        }
        const reason = typeof item.disabled === 'string' ? item.disabled : undefined;
        const isChecked = checked.has(item.id);
        return (
          <div
            key={item.id}
            id={`menu-${String(menu.id)}-${String(index)}`}
            className="menu-item"
            role={item.keep || item.checked !== undefined ? 'menuitemcheckbox' : 'menuitem'}
            aria-checked={item.keep || item.checked !== undefined ? isChecked : undefined}
            aria-disabled={isEnabled(item) ? undefined : true}
            data-active={index === current ? '' : undefined}
            data-danger={item.danger ? '' : undefined}
            data-tooltip={reason}
            onPointerMove={() => {
              if (isEnabled(item) && index !== current) setActive(index);
            }}
            onClick={() => {
              run(item);
            }}
          >
            <span className="menu-icon" aria-hidden="true">
              {item.icon ? (
                <Icon name={item.icon} />
              ) : item.color ? (
                <span className="menu-swatch" style={{ background: `var(--label-${item.color})` }} />
              ) : null}
            </span>
            <span className="menu-label">{item.label}</span>
            <span className="menu-check" aria-hidden="true">
              {isChecked ? <Icon name="check" /> : null}
            </span>
            {item.kbd !== undefined ? (
              <kbd className="menu-hint">{item.kbd}</kbd>
            ) : item.hint !== undefined ? (
              <span className="menu-hint">{item.hint}</span>
            ) : null}
          </div>
        );
      })}
      {nothing ? <p className="menu-empty">No match.</p> : null}
    </div>
  );

  if (!phone) return box;
  return (
    <div className="sheet-backdrop">
      <button
        type="button"
        className="backdrop-button"
        aria-label="Close"
        onClick={() => {
          store.closeMenu();
        }}
      />
      {box}
    </div>
  );
}
