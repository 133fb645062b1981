// @vitest-environment jsdom
// The settings page's About section: the version the core reports, which is
// the project's one version (set in the top CMakeLists.txt), and nothing
// when the core cannot say.

import { readFileSync } from 'node:fs';
import path from 'node:path';
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, test } from 'vitest';
import { failure } from '../src/core/client.ts';
import { appVersion, SettingsPage } from '../src/shell/SettingsPage.tsx';
import { loadTestClient, repoRoot } from './coreModule.ts';

afterEach(cleanup);

const noop = () => Promise.resolve();

function renderSettings(version: string) {
  render(
    <SettingsPage
      theme="light"
      busy={false}
      protected={false}
      onTheme={() => undefined}
      onProtection={noop}
      onExport={noop}
      onRestore={() => undefined}
      onBack={() => undefined}
      version={version}
    />,
  );
}

test('About shows the project version as the core module reports it', async () => {
  const cmake = readFileSync(path.join(repoRoot, 'CMakeLists.txt'), 'utf8');
  const project = /project\(folian VERSION (\d+\.\d+\.\d+)/.exec(cmake)?.[1];
  expect(project).toMatch(/^\d+\.\d+\.\d+$/);
  const core = await loadTestClient();
  renderSettings(appVersion(core));
  const about = screen.getByRole('region', { name: 'About' });
  expect(about.textContent).toBe(`AboutVantu Folian ${String(project)}`);
});

test('without a version from the core there is no About section', () => {
  const broken = { version: () => failure('invalid', 'The local core stopped unexpectedly') };
  renderSettings(appVersion(broken));
  expect(screen.getByRole('heading', { name: 'Settings' })).toBeTruthy();
  expect(screen.queryByRole('region', { name: 'About' })).toBeNull();
});
