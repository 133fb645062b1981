// One window's hold on the vault: opening storage at page start, unlocking
// (by itself on a device with access, or with the passphrase), locking,
// password protection, closing, and backups. It owns the key and the stored
// text; the document itself lives in the window's core session.
//
// A lock always ends in a page reload, so nothing of an opened vault survives
// in memory. The attempt counter guards every await against a lock or a newer
// unlock that happened meanwhile.

import type { CoreClient } from '../core/client.ts';
import { appDescriptor } from './descriptor.ts';
import {
  deriveVaultKey,
  deriveVaultKeyBits,
  newVaultKey,
  newVaultKeyBits,
  openVault,
  parseEnvelope,
  sealVault,
  type VaultKey,
} from './crypto.ts';
import { awaitWelcome, bootstrapMessages, openNoteWindow } from './bootstrap.ts';
import { hostSealer, noteDeviceKeyAtRest, type DeviceSealer, type WrappedDeviceAccess } from './deviceKey.ts';
import { sessionMessages, wellFormedId, WindowSession, type OpenPort, type Timers } from './session.ts';
import {
  keepStorage,
  makeVaultAccess,
  OpenVaultState,
  openVaultStore,
  readCurrent,
  readStoredDeviceAccess,
  setDeviceAccess,
  storageMessages,
  writeCurrent,
  type DeviceAccessInstruction,
  type StoredDeviceAccess,
  type VaultAccess,
} from './storage.ts';

export type Theme = 'light' | 'dark';

/** What the workspace gives back once mounted; the lock, close and backups go through it. */
export interface WorkspaceHandle {
  /** Saves every pending edit; rejects with a message naming what could not be saved. */
  flush(): Promise<void>;
  /** Takes in saves made by other windows. */
  refresh(): Promise<void>;
  whenReady(): Promise<void>;
  /** Stores the colour theme as a workspace preference. */
  saveTheme?(theme: Theme): Promise<void>;
  /** Tells the owner something worth a glance (a toast); `name` is the part shown emphasised. */
  notify?(text: string, name?: string): void;
}

/** The passphrase prompt while it is open: its title and why it asks. */
export interface PromptRequest {
  readonly title: string;
  readonly detail: string;
}

export interface VaultView {
  readonly loading: boolean;
  readonly storageReady: boolean;
  readonly unlocked: boolean;
  readonly busy: boolean;
  readonly locking: boolean;
  readonly closing: boolean;
  readonly exists: boolean;
  readonly protected: boolean;
  readonly passphrase: string;
  readonly repeat: string;
  readonly error: string;
  readonly status: string;
  readonly theme: Theme;
  /** Raised by every successful unlock, so the workspace mounts afresh. */
  readonly opening: number;
  readonly restoreOpen: boolean;
  /** Why the last restore failed; shown inside the restore dialog. */
  readonly restoreError: string;
  readonly prompt: PromptRequest | null;
}

/** The platform around the window: replaced in tests. */
export interface WindowPlatform {
  now(): number;
  isHidden(): boolean;
  /** Starts the page again from the beginning. */
  reload(): void;
  /** Offers a text file for download. */
  download(name: string, text: string, type: string): void;
  /** The host's invoke bridge, when the page runs inside the desktop host. */
  invokeHost?: ((command: string, args: Record<string, unknown>) => Promise<unknown>) | undefined;
  randomBytes(length: number): Uint8Array;
  /** Shows the colour theme on the page (the root element's `data-theme`). */
  showTheme(theme: Theme): void;
  /** What sharing the vault with other windows needs; absent where windows cannot share it. */
  windows?: WindowLinks | undefined;
}

/** The page's address, broadcast channels, timers and new windows, for note windows and the window session. */
export interface WindowLinks {
  /** The page's full address. */
  address(): string;
  /** Replaces the page's address without adding a history entry. */
  replaceAddress(url: string): void;
  readonly openPort: OpenPort;
  readonly timers: Timers;
  /** Whether the platform has named locks (without them windows cannot take turns writing). */
  readonly locks: boolean;
  /** A fresh lower-case UUID. */
  newId(): string;
  /** Opens `url` in a popup named `name` with no link back to this page; false when it was refused. */
  popup(url: string, name: string): boolean;
}

/** The address parameters of note windows and the window session. */
export const WINDOW_PARAM = 'quarn-window';
export const SESSION_PARAM = 'quarn-session';
export const NOTE_PARAM = 'quarn-note';

export const IDLE_LOCK_MS = 300_000;
export const BACKUP_LIMIT_BYTES = 100_663_296;

export const messages = {
  storage: 'Cannot read your local vault. Storage may be unavailable.',
  unlock: 'Could not unlock. Check your passphrase or restore a valid backup.',
  mismatch: 'Passphrases do not match',
  create: 'Could not create vault',
  lockSave: 'Save failed. Your draft is still in memory.',
  close: 'Could not save before closing. Your draft is still open.',
  hideSave: 'Could not save your draft',
  changed: 'Another window changed this vault. Reopen it and try again.',
  protectRail: 'Could not turn on password protection. Your space is still open.',
  openFirst: 'Open your space first',
  backupCancelled: 'Backup cancelled',
  backupStarted: 'Backup download started. Check that the file was saved.',
  restoreFailed: 'Restore failed. Check the app, passphrase and backup. Your current vault was kept.',
  restored: 'Backup restored. Unlock with its passphrase.',
  tooLarge: 'Backup exceeds 96 MiB',
  unlockFirst: 'Unlock the current vault before replacing it',
  windowUnlockFirst: 'Unlock the vault before opening a note window',
  lockedOpening: 'This window locked before it finished opening',
  notReady: 'The note window could not finish opening',
  protectAbort: 'Password protection could not be changed. Return to your draft.',
  restoreAbort: 'Import could not complete. Return to your draft.',
  protectOffHere: 'Turn off password protection in the window where you unlocked the vault.',
} as const;

/** How long a new note window waits for its workspace: this many checks, this far apart. */
export const READY_CHECKS = 250;
export const READY_CHECK_MS = 20;

export const promptTitles = {
  protect: 'Turn on password protection',
  backup: 'Choose a backup passphrase',
} as const;

/** What the prompt says about why it asks, under its title. */
export const promptDetails = {
  protect: 'You will unlock your space with this passphrase from now on.',
  backup: 'The backup file will open with this passphrase. Your space keeps opening as it does now.',
  replace:
    'Before the restore replaces your current vault, a backup of it downloads. Choose the passphrase that will open that backup.',
} as const;

/** The toast after a backup was handed to the download: its file and the passphrase that opens it. */
export function backupNotice(name: string, protectedVault: boolean): string {
  const opens = protectedVault
    ? 'It opens with your current passphrase.'
    : 'It opens with the backup passphrase you just chose.';
  return `Backup ${name} is downloading. ${opens}`;
}

/** "vantu-folian-2026-03-01.quarn": the kind and today's date in UTC. */
export function backupFileName(ms: number): string {
  return `vantu-${appDescriptor.kind}-${new Date(ms).toISOString().slice(0, 10)}.quarn`;
}

function messageOf(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  if (typeof reason === 'string') return reason;
  return '';
}

function hex(bytes: Uint8Array): string {
  let out = '';
  for (const b of bytes) out += b.toString(16).padStart(2, '0');
  return out;
}

/** Device access for `key`: its wrapped form where there is one, else the key object itself. */
function accessOf(key: VaultKey, wrapped: WrappedDeviceAccess | null): DeviceAccessInstruction {
  return wrapped ?? { key: key.key, salt: key.salt };
}

export class VaultWindow {
  private view: VaultView = {
    loading: true,
    storageReady: false,
    unlocked: false,
    busy: false,
    locking: false,
    closing: false,
    exists: false,
    protected: true,
    passphrase: '',
    repeat: '',
    error: '',
    status: '',
    theme: 'light',
    opening: 0,
    restoreOpen: false,
    restoreError: '',
    prompt: null,
  };
  private readonly listeners = new Set<() => void>();
  private readonly vault = new OpenVaultState();
  private attempt = 0;
  private lastActivity: number;
  private workspace: WorkspaceHandle | null = null;
  private promptResolve: ((passphrase: string | null) => void) | null = null;
  private idleTimer: ReturnType<typeof setInterval> | null = null;
  private readonly detach: (() => void)[] = [];
  /** The host's device secret, asked for once per page. */
  private sealer: Promise<DeviceSealer | null> | null = null;
  /** The open key wrapped with the device secret, when it was derived here and the host has one. */
  private wrapped: WrappedDeviceAccess | null = null;
  /** The window session this window belongs to, once it shares the vault with other windows. */
  private session: WindowSession | null = null;
  /** Note windows being opened from here; a lock waits for them. */
  private readonly openings = new Set<Promise<void>>();
  /** The note a note window was opened for. */
  private firstNote: string | null = null;
  /** Whether the open key came from the window that opened this one. */
  private keyFromOpener = false;

  constructor(
    private readonly core: CoreClient,
    private readonly platform: WindowPlatform,
  ) {
    this.lastActivity = platform.now();
  }

  // ---- observation ----------------------------------------------------------

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  snapshot = (): VaultView => this.view;

  private set(patch: Partial<VaultView>): void {
    this.view = { ...this.view, ...patch };
    for (const listener of this.listeners) listener();
  }

  /** The core session that holds the opened document. */
  get coreClient(): CoreClient {
    return this.core;
  }

  /** The open-vault state the workspace's backend saves through. */
  get openVault(): OpenVaultState {
    return this.vault;
  }

  attachWorkspace(handle: WorkspaceHandle | null): void {
    this.workspace = handle;
  }

  /** The note this window was opened for (a note window), else null. */
  get initialNote(): string | null {
    return this.firstNote;
  }

  /** Whether this window can open note windows. */
  get canOpenWindows(): boolean {
    return this.platform.windows?.locks === true;
  }

  /**
   * How the workspace's backend writes: alone, or, once this window shares a
   * session, in turn with the session's other windows, telling them of every save.
   */
  vaultAccess(): VaultAccess {
    return makeVaultAccess(this.vault, this.core, {
      enabled: () => this.session !== null,
      changed: () => {
        this.session?.changed();
      },
    });
  }

  // ---- page start -----------------------------------------------------------

  /**
   * Listens on `target` (the window) and `page` (its document, for visibility
   * changes), then opens storage; resolves when the first screen is decided.
   */
  async start(target: EventTarget, page: EventTarget): Promise<void> {
    const onTheme = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail;
      if (detail === 'light' || detail === 'dark') this.applyTheme(detail);
    };
    const onClose = () => void this.closeRequested();
    const onActivity = () => {
      this.lastActivity = this.platform.now();
    };
    const onKey = (raw: Event) => {
      const event = raw as KeyboardEvent;
      this.lastActivity = this.platform.now();
      if (
        (event.ctrlKey || event.metaKey) &&
        event.shiftKey &&
        event.key.toLowerCase() === 'l' &&
        this.view.unlocked &&
        this.view.protected
      ) {
        event.preventDefault();
        event.stopPropagation();
        void this.lock();
      }
    };
    const onVisibility = () => {
      if (this.platform.isHidden()) void this.hidden();
    };
    const onPageHide = () => {
      this.leaveSession();
      this.forgetKey();
    };
    target.addEventListener('quarn-theme', onTheme);
    target.addEventListener('quarn-close-request', onClose);
    target.addEventListener('pointerdown', onActivity, true);
    target.addEventListener('keydown', onKey, true);
    target.addEventListener('pagehide', onPageHide);
    page.addEventListener('visibilitychange', onVisibility);
    this.detach.push(
      () => {
        target.removeEventListener('quarn-theme', onTheme);
      },
      () => {
        target.removeEventListener('quarn-close-request', onClose);
      },
      () => {
        target.removeEventListener('pointerdown', onActivity, true);
      },
      () => {
        target.removeEventListener('keydown', onKey, true);
      },
      () => {
        target.removeEventListener('pagehide', onPageHide);
      },
      () => {
        page.removeEventListener('visibilitychange', onVisibility);
      },
    );
    this.idleTimer = setInterval(() => {
      this.idleTick();
    }, 1000);

    try {
      this.vault.db = await openVaultStore(appDescriptor.kind);
      const text = await readCurrent(this.vault.db);
      this.vault.storedText = text;
      this.vault.exists = text !== null;
      this.set({ storageReady: true, exists: text !== null });
    } catch {
      this.set({ loading: false, error: messages.storage });
      return;
    }
    const token = this.addressParam(WINDOW_PARAM);
    if (token !== null) await this.openAsNoteWindow(token);
    else if (!this.vault.exists || (await this.hasDeviceAccess())) await this.unlock('auto');
    this.set({ loading: false });
  }

  /** Stops listening; the page is going away. */
  stop(): void {
    if (this.idleTimer !== null) clearInterval(this.idleTimer);
    this.idleTimer = null;
    for (const undo of this.detach.splice(0)) undo();
  }

  private async hasDeviceAccess(): Promise<boolean> {
    try {
      return this.vault.db !== null && (await readStoredDeviceAccess(this.vault.db)) !== null;
    } catch {
      return false;
    }
  }

  // ---- windows of one vault -------------------------------------------------

  private addressParam(name: string): string | null {
    const links = this.platform.windows;
    if (links === undefined) return null;
    return new URL(links.address()).searchParams.get(name);
  }

  private setAddressParams(params: Record<string, string | null>): void {
    const links = this.platform.windows;
    if (links === undefined) return;
    const url = new URL(links.address());
    for (const [name, value] of Object.entries(params)) {
      if (value === null) url.searchParams.delete(name);
      else url.searchParams.set(name, value);
    }
    links.replaceAddress(url.href);
  }

  /**
   * Joins the window session `id` (leaving any other one) and writes it into
   * the page's address, so that the window rejoins it after a lock.
   */
  joinSession(id: string): WindowSession {
    if (!wellFormedId(id)) throw new Error(sessionMessages.invalid);
    if (this.session?.id === id) return this.session;
    const links = this.platform.windows;
    if (!links?.locks) throw new Error(sessionMessages.noLocks);
    this.leaveSession();
    const session = new WindowSession(id, {
      openPort: links.openPort,
      timers: links.timers,
      newId: () => links.newId(),
      hooks: {
        refresh: () => this.workspace?.refresh() ?? Promise.resolve(),
        prepare: () => this.prepareForPeer(),
        locked: () => void this.lock(true),
        aborted: (text) => {
          if (this.view.locking) this.set({ error: text });
        },
      },
    });
    this.session = session;
    this.setAddressParams({ [SESSION_PARAM]: id });
    return session;
  }

  /** The session this window belongs to, if any. */
  get windowSession(): WindowSession | null {
    return this.session;
  }

  private leaveSession(): void {
    this.session?.dispose();
    this.session = null;
  }

  /** At unlock, the session named in the address is joined again; a window that cannot join works alone. */
  private rejoinSession(): void {
    const id = this.addressParam(SESSION_PARAM);
    this.firstNote ??= this.addressParam(NOTE_PARAM);
    if (!wellFormedId(id)) return;
    try {
      this.joinSession(id);
    } catch {
      // Without named locks the window still saves safely: the compare-and-set refuses a stale write.
    }
  }

  /** Another window is about to lock, change protection or restore: this window saves first. */
  private async prepareForPeer(): Promise<void> {
    if (!this.view.unlocked) return;
    this.set({ locking: true, error: '' });
    this.cancelPrompt();
    try {
      await this.workspace?.flush();
    } catch (reason) {
      const message = messageOf(reason) || messages.lockSave;
      this.set({ error: message });
      throw new Error(message, { cause: reason });
    }
  }

  /** Every window saves: note windows being opened finish first, then the peers, then this window. */
  private async saveTogether(): Promise<void> {
    // Nothing to wait for leaves the workspace's flush to start at once.
    if (this.openings.size > 0) await Promise.all([...this.openings]);
    if (this.session !== null) await this.session.flushPeers();
    await this.workspace?.flush();
  }

  /** Opens a note window showing `note`, sharing this window's unlocked vault; rejects with the text to show. */
  openWindow(note: string): Promise<void> {
    const run = this.openWindowNow(note);
    this.openings.add(run);
    const done = (): void => {
      this.openings.delete(run);
    };
    run.then(done, done);
    return run;
  }

  private async openWindowNow(note: string): Promise<void> {
    await this.workspace?.flush();
    const key = this.vault.key;
    if (this.view.locking || key === null) throw new Error(messages.windowUnlockFirst);
    const links = this.platform.windows;
    if (!links?.locks) throw new Error(bootstrapMessages.noLocks);
    const session = this.session ?? this.joinSession(links.newId());
    const client = await openNoteWindow(
      { cohort: session.id, key: key.key, salt: key.salt, note, members: session.members() },
      {
        openPort: links.openPort,
        timers: links.timers,
        locks: links.locks,
        newId: () => links.newId(),
        requestWindow: (token) => this.requestWindow(links, token),
      },
    );
    session.expectPeer(client);
  }

  /** The host's note window, or in a browser a popup of the entry document, for the token. */
  private async requestWindow(links: WindowLinks, token: string): Promise<void> {
    const invoke = this.platform.invokeHost;
    if (invoke !== undefined) {
      try {
        await invoke('quarn_new_window', { token });
      } catch (reason) {
        throw new Error(messageOf(reason) || String(reason), { cause: reason });
      }
      return;
    }
    const url = new URL(links.address());
    url.search = '';
    url.hash = '';
    url.searchParams.set(WINDOW_PARAM, token);
    if (!links.popup(url.href, `quarn-${token}`)) throw new Error(bootstrapMessages.blocked);
  }

  /** The page was opened as a note window: the vault comes from its opener instead of an unlock. */
  private async openAsNoteWindow(token: string): Promise<void> {
    const attempt = this.attempt;
    const links = this.platform.windows;
    const db = this.vault.db;
    if (links === undefined || db === null) {
      this.set({ error: bootstrapMessages.noWelcome });
      return;
    }
    const wait = awaitWelcome(token, links.openPort, links.timers);
    try {
      const bootstrap = await wait.bootstrap;
      const text = await readCurrent(db);
      if (text === null) throw new Error(storageMessages.gone);
      const envelope = parseEnvelope(this.core, text);
      const opened = await openVault(this.core, envelope, bootstrap.key);
      if (attempt !== this.attempt) throw new Error(messages.lockedOpening);
      // The key just opened this envelope, whose authenticated data names its salt: key and salt
      // stay a pair even if the opener's salt text were stale, so later saves open again.
      this.vault.key = { key: bootstrap.key, salt: envelope.salt };
      this.keyFromOpener = true;
      this.vault.storedText = text;
      this.vault.exists = true;
      this.vault.legacyText = opened.source === 1 ? text : null;
      this.vault.protected = !(await this.hasDeviceAccess());
      this.firstNote = bootstrap.note;
      const session = this.joinSession(bootstrap.cohort);
      for (const member of bootstrap.members) session.expectPeer(member);
      this.setAddressParams({ [WINDOW_PARAM]: null, [NOTE_PARAM]: bootstrap.note });
      this.applyTheme(this.storedTheme());
      this.lastActivity = this.platform.now();
      this.set({
        loading: false,
        unlocked: true,
        exists: true,
        protected: this.vault.protected,
        opening: this.view.opening + 1,
      });
      await this.workspaceReady();
      wait.ready(session.client);
    } catch (reason) {
      this.forgetKey();
      this.leaveSession();
      this.core.docNew();
      this.set({ unlocked: false, error: messageOf(reason) || bootstrapMessages.noWelcome });
    } finally {
      wait.close();
    }
  }

  /** Waits for the mounted workspace to say it is ready. */
  private async workspaceReady(): Promise<void> {
    for (let i = 0; i < READY_CHECKS && this.workspace === null; i++) {
      await new Promise((resolve) => setTimeout(resolve, READY_CHECK_MS));
    }
    if (this.workspace === null) throw new Error(messages.notReady);
    await this.workspace.whenReady();
  }

  // ---- the unlock screen's fields -------------------------------------------

  setPassphrase(passphrase: string): void {
    this.set({ passphrase });
  }

  setRepeat(repeat: string): void {
    this.set({ repeat });
  }

  // ---- unlock ---------------------------------------------------------------

  async unlock(mode: 'auto' | 'manual'): Promise<void> {
    const db = this.vault.db;
    if (db === null) return;
    const attempt = ++this.attempt;
    this.set({ busy: true, error: '' });
    const { passphrase, repeat } = this.view;
    let vaultExists = this.vault.exists;
    try {
      const text = await readCurrent(db);
      this.vault.storedText = text;
      vaultExists = text !== null;
      this.vault.exists = vaultExists;
      let key: VaultKey;
      let isProtected: boolean;
      let legacy: string | null = null;
      let wrapped: WrappedDeviceAccess | null = null;
      if (text !== null) {
        const envelope = parseEnvelope(this.core, text);
        const access = await readStoredDeviceAccess(db);
        const own = access?.salt === envelope.salt ? access : null;
        let cryptoKey: CryptoKey | null = null;
        if (mode === 'auto' && own !== null) {
          cryptoKey = await this.deviceKeyOf(own);
          if (cryptoKey !== null && 'wrappedKey' in own) wrapped = own;
        }
        if (cryptoKey === null) ({ key: cryptoKey, wrapped } = await this.keyOf(passphrase, envelope.salt));
        const opened = await openVault(this.core, envelope, cryptoKey);
        isProtected = mode === 'manual' || access === null;
        key = { key: cryptoKey, salt: envelope.salt };
        if (opened.source === 1) legacy = text;
        if (this.stale(attempt)) {
          this.discardOpened(attempt);
          return;
        }
        // The passphrase opened a vault this device keeps access to: the record becomes the
        // wrapped form of the same key, replacing a key object stored before or a key wrapped
        // with a secret the keyring no longer has. A failure leaves the record as it was.
        let stored = own;
        if (own !== null && wrapped !== null && own !== wrapped) {
          stored = await setDeviceAccess(db, text, wrapped).then(
            () => wrapped,
            () => own,
          );
        }
        if (access !== null) await this.noteAccess(stored ?? access);
      } else {
        if (mode === 'manual' && passphrase !== repeat) throw new Error(messages.mismatch);
        const secret = mode === 'auto' ? hex(this.platform.randomBytes(32)) : passphrase;
        ({ key, wrapped } = await this.newKey(secret));
        const made = this.core.docNew();
        if (!made.ok) throw new Error(made.error.message);
        const plaintext = this.core.documentBytes();
        if (plaintext === null) throw new Error(messages.create);
        const sealed = await sealVault(plaintext, key);
        const access = mode === 'auto' ? accessOf(key, wrapped) : 'none';
        await writeCurrent(db, null, sealed, null, access);
        if (access !== 'none') await this.noteAccess(access);
        isProtected = mode === 'manual';
        this.vault.storedText = sealed;
        this.vault.exists = true;
        vaultExists = true;
        this.set({ exists: true });
        if (this.stale(attempt)) {
          this.discardOpened(attempt);
          return;
        }
      }
      this.vault.key = key;
      this.wrapped = wrapped;
      this.vault.legacyText = legacy;
      this.vault.protected = isProtected;
      this.applyTheme(this.storedTheme());
      this.rejoinSession();
      this.lastActivity = this.platform.now();
      this.set({
        unlocked: true,
        busy: false,
        passphrase: '',
        repeat: '',
        protected: isProtected,
        opening: this.view.opening + 1,
      });
      void keepStorage();
    } catch (reason) {
      if (attempt !== this.attempt) return;
      this.forgetKey();
      this.core.docNew();
      const error = vaultExists ? messages.unlock : messageOf(reason) || messages.create;
      // The typed text stays, selected by the unlock screen, so retyping replaces it.
      this.set({ busy: false, error, exists: this.vault.exists });
    }
  }

  /** The host's device secret as a sealer; null in a plain browser or without a secret service. */
  private deviceSealer(): Promise<DeviceSealer | null> {
    this.sealer ??= hostSealer(this.platform.invokeHost);
    return this.sealer;
  }

  /** The key a device-access record holds; null when a wrapped key cannot be unwrapped here. */
  private async deviceKeyOf(access: StoredDeviceAccess): Promise<CryptoKey | null> {
    if (!('wrappedKey' in access)) return access.key;
    const sealer = await this.deviceSealer();
    return sealer === null ? null : sealer.unwrap(access).catch(() => null);
  }

  /** Tells the settings page how the device key rests now that `access` is stored. */
  private async noteAccess(access: DeviceAccessInstruction): Promise<void> {
    if (this.platform.invokeHost === undefined) noteDeviceKeyAtRest('browser');
    else if (access !== 'none' && 'wrappedKey' in access) noteDeviceKeyAtRest('wrapped');
    else noteDeviceKeyAtRest((await this.deviceSealer()) === null ? 'noSecretService' : 'unwrapped');
  }

  /** The key of a passphrase and salt, and its wrapped form when the host keeps a device secret. */
  private async keyOf(
    passphrase: string,
    salt: string,
  ): Promise<{ key: CryptoKey; wrapped: WrappedDeviceAccess | null }> {
    const sealer = await this.deviceSealer();
    if (sealer === null) return { key: await deriveVaultKey(passphrase, salt), wrapped: null };
    const { key, raw } = await deriveVaultKeyBits(passphrase, salt);
    try {
      return { key, wrapped: await sealer.wrap(raw, salt) };
    } finally {
      raw.fill(0);
    }
  }

  /** A new key (fresh salt) and its wrapped form when the host keeps a device secret. */
  private async newKey(passphrase: string): Promise<{ key: VaultKey; wrapped: WrappedDeviceAccess | null }> {
    const sealer = await this.deviceSealer();
    if (sealer === null) return { key: await newVaultKey(passphrase), wrapped: null };
    const { key, raw } = await newVaultKeyBits(passphrase);
    try {
      return { key, wrapped: await sealer.wrap(raw, key.salt) };
    } finally {
      raw.fill(0);
    }
  }

  private stale(attempt: number): boolean {
    return attempt !== this.attempt || this.platform.isHidden();
  }

  /** An unlock that lost its race stays locked and leaves no document behind. */
  private discardOpened(attempt: number): void {
    this.core.docNew();
    if (attempt === this.attempt) this.set({ busy: false, passphrase: '', repeat: '' });
  }

  private storedTheme(): Theme {
    const prefs: unknown = this.core.call({ cmd: 'prefs.get' });
    if (typeof prefs !== 'object' || prefs === null) return 'light';
    const value = (prefs as { value?: unknown }).value;
    if (typeof value === 'object' && value !== null && (value as { theme?: unknown }).theme === 'dark') return 'dark';
    return 'light';
  }

  private forgetKey(): void {
    this.vault.key = null;
    this.wrapped = null;
  }

  // ---- theme ----------------------------------------------------------------

  private applyTheme(theme: Theme): void {
    this.platform.showTheme(theme);
    if (theme !== this.view.theme) this.set({ theme });
  }

  toggleTheme(): void {
    const next: Theme = this.view.theme === 'dark' ? 'light' : 'dark';
    this.applyTheme(next);
    if (this.view.unlocked && this.workspace?.saveTheme) {
      this.workspace.saveTheme(next).catch((reason: unknown) => {
        const message = messageOf(reason);
        if (message) this.set({ error: message });
      });
    }
  }

  // ---- lock -----------------------------------------------------------------

  async lock(forced = false): Promise<void> {
    if (this.view.locking && !forced) return;
    this.attempt++;
    if (!this.view.unlocked) {
      this.forgetKey();
      this.set({ passphrase: '', repeat: '' });
      return;
    }
    this.set({ locking: true, error: '' });
    this.cancelPrompt();
    if (!forced) {
      try {
        await this.saveTogether();
        this.session?.lock();
      } catch (reason) {
        const message = messageOf(reason) || messages.lockSave;
        this.set({ error: message });
        this.session?.abort(message);
        return;
      }
    }
    this.forgetKey();
    this.set({ passphrase: '', repeat: '' });
    this.stop();
    // Back and Forward may have reached an address from before the session was joined.
    if (this.session !== null) this.setAddressParams({ [SESSION_PARAM]: this.session.id });
    this.platform.reload();
  }

  /** "Return to your draft": the lock gave up, the workspace is usable again. */
  returnToDraft(): void {
    this.set({ error: '', locking: false });
  }

  private idleTick(): void {
    const v = this.view;
    if (v.locking || !v.unlocked || !v.protected) return;
    if (this.platform.now() - this.lastActivity >= IDLE_LOCK_MS) void this.lock();
  }

  private async hidden(): Promise<void> {
    if (this.view.locking) return;
    if (this.view.protected) {
      await this.lock();
      return;
    }
    try {
      await this.workspace?.flush();
    } catch (reason) {
      this.set({ error: messageOf(reason) || messages.hideSave });
    }
  }

  // ---- protection -----------------------------------------------------------

  /**
   * Re-keys the vault under a new passphrase and locks. Resolves without change
   * when the prompt is cancelled; rejects with the failure otherwise.
   */
  async protectionOn(): Promise<void> {
    const db = this.vault.db;
    const key = this.vault.key;
    const stored = this.vault.storedText;
    if (db === null || key === null || stored === null) return;
    const passphrase = await this.requestPassphrase(promptTitles.protect, promptDetails.protect);
    if (passphrase === null) return;
    this.set({ busy: true });
    try {
      await this.saveTogether();
      if ((await readCurrent(db)) !== this.vault.storedText) throw new Error(messages.changed);
      const current = this.vault.storedText ?? stored;
      const plaintext = await this.openStoredPlaintext(current, this.vault.key ?? key);
      const next = await newVaultKey(passphrase);
      const text = await sealVault(plaintext, next);
      await writeCurrent(db, current, text, this.vault.legacyText, 'none');
      this.vault.storedText = text;
      this.vault.key = next;
      this.wrapped = null;
      this.vault.legacyText = null;
      this.vault.protected = true;
      this.set({ protected: true });
    } catch (reason) {
      this.session?.abort(messages.protectAbort);
      this.set({ busy: false });
      throw reason;
    }
    this.session?.lock();
    await this.lock(true);
  }

  /** The rail's Lock while unprotected: protection first, which ends in a lock. */
  async railLock(): Promise<void> {
    if (this.view.protected) return this.lock();
    try {
      await this.protectionOn();
    } catch (reason) {
      this.set({ error: messageOf(reason) || messages.protectRail });
    }
  }

  /** Stores the key on this device; the passphrase keeps opening the vault too. */
  async protectionOff(): Promise<void> {
    const db = this.vault.db;
    const key = this.vault.key;
    const stored = this.vault.storedText;
    if (db === null || key === null || stored === null) return;
    await this.workspace?.flush();
    // A window that received the key from another one holds only the key
    // object; where the host keeps a device secret the key must rest wrapped
    // with it, which only a window that derived the key can do.
    if (this.wrapped === null && this.keyFromOpener && (await this.deviceSealer()) !== null)
      throw new Error(messages.protectOffHere);
    const access = accessOf(key, this.wrapped);
    await setDeviceAccess(db, this.vault.storedText, access);
    await this.noteAccess(access);
    this.vault.protected = false;
    this.set({ protected: false });
  }

  /** The plaintext of a stored envelope, opened in a core session of its own. */
  private async openStoredPlaintext(text: string, key: VaultKey): Promise<Uint8Array> {
    const scratch = this.core.sibling();
    try {
      await openVault(scratch, parseEnvelope(scratch, text), key.key);
      const plaintext = scratch.documentBytes();
      if (plaintext === null) throw new Error(messages.openFirst);
      return plaintext;
    } finally {
      scratch.dispose();
    }
  }

  // ---- the passphrase prompt ------------------------------------------------

  /** Shows the prompt; resolves with the new passphrase, or null when cancelled. */
  requestPassphrase(title: string, detail = ''): Promise<string | null> {
    this.cancelPrompt();
    return new Promise((resolve) => {
      this.promptResolve = resolve;
      this.set({ prompt: { title, detail } });
    });
  }

  submitPrompt(passphrase: string): void {
    const resolve = this.promptResolve;
    this.promptResolve = null;
    this.set({ prompt: null });
    resolve?.(passphrase);
  }

  cancelPrompt(): void {
    const resolve = this.promptResolve;
    this.promptResolve = null;
    if (this.view.prompt !== null) this.set({ prompt: null });
    resolve?.(null);
  }

  // ---- closing --------------------------------------------------------------

  private async closeRequested(): Promise<void> {
    if (this.view.closing) return;
    this.set({ closing: true });
    try {
      await this.workspace?.flush();
      const invoke = this.platform.invokeHost;
      if (invoke === undefined) throw new Error('no host');
      await invoke('quarn_window', { action: 'close' });
    } catch {
      this.set({ closing: false, error: messages.close });
    }
  }

  // ---- backups --------------------------------------------------------------

  /**
   * Offers the vault as a backup file: the stored text itself when protected,
   * otherwise re-keyed under a passphrase chosen now. The device's vault is
   * never changed. `replacing` says the backup is the safety copy of a vault a
   * restore is about to replace, which the prompt explains.
   */
  async exportBackup(showStatus: boolean, replacing = false): Promise<void> {
    if (this.vault.storedText === null) return;
    await this.workspace?.flush();
    const { key } = this.vault;
    if (key === null) throw new Error(messages.openFirst);
    await this.workspace?.refresh();
    let text: string;
    if (this.vault.protected) {
      // A refresh may have taken in another window's save.
      text = this.vault.storedText;
    } else {
      const detail = replacing ? promptDetails.replace : promptDetails.backup;
      const passphrase = await this.requestPassphrase(promptTitles.backup, detail);
      if (passphrase === null) throw new Error(messages.backupCancelled);
      await this.workspace?.flush();
      const next = await newVaultKey(passphrase);
      const plaintext = await this.openStoredPlaintext(this.vault.storedText, this.vault.key ?? key);
      text = await sealVault(plaintext, next);
    }
    const name = backupFileName(this.platform.now());
    this.platform.download(name, text, 'application/json');
    this.workspace?.notify?.(backupNotice(name, this.vault.protected), name);
    if (showStatus) this.set({ status: messages.backupStarted });
  }

  /** The palette's "Back up": failures go to the error line. */
  async exportFromPalette(): Promise<void> {
    try {
      await this.exportBackup(true);
    } catch (reason) {
      this.set({ error: messageOf(reason) });
    }
  }

  openRestore(open = !this.view.restoreOpen): void {
    if (!open && this.view.busy) return;
    this.set({ restoreOpen: open, restoreError: '' });
  }

  /**
   * Replaces this device's vault with a backup, after proving its passphrase
   * and downloading a backup of the vault it replaces. Resolves true when the
   * backup was stored; on failure the vault is unchanged.
   */
  async restoreBackup(file: Blob, passphrase: string): Promise<boolean> {
    const db = this.vault.db;
    if (db === null || this.view.busy) return false;
    this.set({ busy: true, error: '', restoreError: '' });
    try {
      if (file.size > BACKUP_LIMIT_BYTES) throw new Error(messages.tooLarge);
      const text = await file.text();
      const scratch = this.core.sibling();
      let backupKey: CryptoKey;
      let backupWrapped: WrappedDeviceAccess | null;
      let salt: string;
      try {
        const envelope = parseEnvelope(scratch, text);
        salt = envelope.salt;
        ({ key: backupKey, wrapped: backupWrapped } = await this.keyOf(passphrase, envelope.salt));
        await openVault(scratch, envelope, backupKey);
      } finally {
        scratch.dispose();
      }
      if (this.view.unlocked) await this.saveTogether();
      const current = await readCurrent(db);
      if (current !== null && (!this.view.unlocked || current !== this.vault.storedText))
        throw new Error(messages.unlockFirst);
      if (current !== null) await this.exportBackup(true, true);
      await writeCurrent(
        db,
        current,
        text,
        null,
        this.vault.protected ? 'none' : accessOf({ key: backupKey, salt }, backupWrapped),
      );
      this.vault.storedText = text;
      this.vault.exists = true;
      this.set({ exists: true, restoreOpen: false, status: messages.restored, busy: false });
      this.session?.lock();
      await this.lock(true);
      return true;
    } catch {
      this.session?.abort(messages.restoreAbort);
      // Shown in the dialog the owner is looking at, not behind its backdrop.
      this.set({ restoreError: messages.restoreFailed, busy: false });
      return false;
    }
  }
}
