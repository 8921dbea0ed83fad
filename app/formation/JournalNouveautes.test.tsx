// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { JournalNouveautes } from './JournalNouveautes';

afterEach(cleanup);

const blocs = () => Array.from(document.querySelectorAll('details'));
const resume = (d: HTMLDetailsElement) => d.querySelector('summary')!.textContent;

describe('news journal card', () => {
  it('opens on every change with the current version unfolded, then follows the chosen filter', () => {
    render(<JournalNouveautes />);
    const filtres = screen.getByRole('tablist', { name: 'Filtrer le journal des modifications' });
    expect(
      within(filtres)
        .getAllByRole('tab')
        .map((t) => [t.textContent, t.getAttribute('aria-selected')]),
    ).toEqual([
      ['Tout', 'true'],
      ['Nouveautés', 'false'],
      ['Améliorations', 'false'],
      ['Corrections', 'false'],
    ]);
    expect(blocs().map((d) => [resume(d), d.open])).toEqual([
      ['Version 2.2.0 — 02/12/2026 (Version actuelle)2 points', true],
    ]);

    fireEvent.click(within(filtres).getByRole('tab', { name: 'Corrections' }));
    expect(blocs()).toHaveLength(0);

    fireEvent.click(within(filtres).getByRole('tab', { name: 'Nouveautés' }));
    const [bloc] = blocs();
    expect([resume(bloc), bloc.open]).toEqual(['Version 2.2.0 — 02/12/2026 (Version actuelle)1 point', true]);
    expect(Array.from(bloc.querySelectorAll('li')).map((li) => li.firstElementChild!.textContent)).toEqual([
      'Nouveautés',
    ]);
  });
});
