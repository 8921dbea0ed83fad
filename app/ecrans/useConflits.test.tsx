// @vitest-environment jsdom
// Postponed conflicts stay listed until decided; the dashboard reopens them.
import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ContexteCoquille } from '../coquille/contexte';
import { coquilleFactice } from '../coquille/test-outils';
import type { EntreeConflit } from '../donnees/conflits';
import { EcranAccueil } from './EcranAccueil';
import { useConflits } from './useConflits';

afterEach(cleanup);

const entree = (id: string, nom: string, source: EntreeConflit['source'] = 'paquet'): EntreeConflit => ({
  table: 'clients_repertoire',
  id,
  local: { id, nom_complet: 'Ici' },
  distant: { id, nom_complet: nom },
  source,
});

describe('pending conflicts', () => {
  it('"Reporter" closes the dialog but keeps every entry until it is decided', () => {
    const { result } = renderHook(() => useConflits());
    act(() => result.current.ajouterConflits([entree('a', 'A'), entree('b', 'B')]));
    expect([result.current.conflits.length, result.current.conflitsReportes]).toEqual([2, false]);
    act(() => result.current.reporterConflits());
    expect([result.current.conflits.length, result.current.conflitsReportes]).toEqual([2, true]);
    act(() => result.current.rouvrirConflits());
    expect(result.current.conflitsReportes).toBe(false);
    act(() => result.current.retirerPremier());
    expect(result.current.conflits.map((e) => e.id)).toEqual(['b']);
  });

  it('a package imported again replaces the waiting entry of the same record and opens the dialog', () => {
    const { result } = renderHook(() => useConflits());
    act(() => result.current.ajouterConflits([entree('a', 'A'), entree('b', 'B')]));
    act(() => result.current.reporterConflits());
    act(() => result.current.ajouterConflits([entree('b', 'B2'), entree('a', 'A', 'wifi'), entree('c', 'C')]));
    expect(result.current.conflits.map((e) => `${e.source}:${e.id}:${String(e.distant.nom_complet)}`)).toEqual([
      'paquet:a:A',
      'paquet:b:B2',
      'wifi:a:A',
      'paquet:c:C',
    ]);
    expect(result.current.conflitsReportes).toBe(false);
  });

  it('the dashboard lists postponed conflicts and reopens the dialog', () => {
    let rouverts = 0;
    const c = coquilleFactice({
      conflits: [entree('a', 'A'), entree('b', 'B')],
      conflitsReportes: true,
      rouvrirConflits: () => {
        rouverts++;
      },
    });
    const { rerender } = render(
      <ContexteCoquille.Provider value={c}>
        <EcranAccueil versionAccueil={null} fermerVersionAccueil={() => {}} />
      </ContexteCoquille.Provider>,
    );
    expect(screen.getByRole('region', { name: 'Conflits à arbitrer' }).textContent).toContain(
      '2 conflit(s) de synchronisation à arbitrer',
    );
    fireEvent.click(screen.getByRole('button', { name: 'Arbitrer les conflits' }));
    expect(rouverts).toBe(1);
    rerender(
      <ContexteCoquille.Provider value={{ ...c, conflits: [] }}>
        <EcranAccueil versionAccueil={null} fermerVersionAccueil={() => {}} />
      </ContexteCoquille.Provider>,
    );
    expect(screen.queryByRole('region', { name: 'Conflits à arbitrer' })).toBeNull();
  });
});
