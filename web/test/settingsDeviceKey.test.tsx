// @vitest-environment jsdom
// The privacy section says once, while protection is off and inside the
// desktop host, how the device key rests: in the keyring (and what losing the
// keyring means), still in the files from an earlier version, or unwrapped for
// want of a secret service.

import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, test } from 'vitest';
import { SettingsPage } from '../src/shell/SettingsPage.tsx';
import { deviceKeyMessages, noteDeviceKeyAtRest, type DeviceKeyAtRest } from '../src/vault/deviceKey.ts';

afterEach(() => {
  cleanup();
  noteDeviceKeyAtRest('browser');
});

const noop = () => Promise.resolve();

const cases: [DeviceKeyAtRest, boolean, string][] = [
  ['wrapped', false, deviceKeyMessages.wrapped],
  ['unwrapped', false, deviceKeyMessages.unwrapped],
  ['noSecretService', false, deviceKeyMessages.noSecretService],
  ['noSecretService', true, ''],
  ['browser', false, ''],
];

test.each(cases)('%s, protected %s', (atRest, isProtected, note) => {
  noteDeviceKeyAtRest(atRest);
  render(
    <SettingsPage
      theme="light"
      busy={false}
      protected={isProtected}
      onTheme={() => undefined}
      onProtection={noop}
      onExport={noop}
      onRestore={() => undefined}
      onBack={() => undefined}
    />,
  );
  const privacy = screen.getByRole('region', { name: 'Privacy' });
  expect(privacy.textContent).toContain('Backups stay encrypted.');
  for (const message of Object.values(deviceKeyMessages)) {
    const found = privacy.textContent.split(message).length - 1;
    expect(found, message).toBe(message === note ? 1 : 0);
  }
});
