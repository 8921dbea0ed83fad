// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { memoriserOrientation, orientationMemorisee, reinitialiserOrientations } from '../documents/orientation';
import { ChoixOrientation } from './ChoixOrientation';

beforeEach(() => localStorage.clear());
afterEach(cleanup);

const coche = (nom: string) => screen.getByRole('radio', { name: nom }).getAttribute('aria-checked');

describe('orientation choice of the module tools', () => {
  it('follows a choice made in the preview dialog and a reset, and stores its own', () => {
    render(<ChoixOrientation type="liste" compact />);
    expect(screen.getByText('Orientation :')).toBeTruthy();
    expect(coche('Paysage')).toBe('true');
    act(() => {
      memoriserOrientation('liste', 'portrait');
    });
    expect([coche('Portrait'), coche('Paysage')]).toEqual(['true', 'false']);
    act(() => {
      reinitialiserOrientations();
    });
    expect(coche('Paysage')).toBe('true');
    fireEvent.click(screen.getByRole('radio', { name: 'Portrait' }));
    expect(coche('Portrait')).toBe('true');
    expect(orientationMemorisee('liste')).toBe('portrait');
  });
});
