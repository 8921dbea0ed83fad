// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ContexteCoquille } from '../coquille/contexte';
import { coquilleFactice } from '../coquille/test-outils';
import { EcranAccueil } from './EcranAccueil';

afterEach(cleanup);

describe('dashboard', () => {
  it('shows the counts per module, opens modules and screens, and the new-version card', () => {
    const ouverts: string[] = [];
    let fermee = false;
    const c = coquilleFactice({
      comptages: { module1: 4, module2: 3, module3: 0, module4: 2, module5: 1 },
      ouvrirEcran: (e: string) => {
        ouverts.push(`ecran:${e}`);
      },
      ouvrirModule: (m: string) => {
        ouverts.push(`module:${m}`);
      },
    });
    render(
      <ContexteCoquille.Provider value={c}>
        <EcranAccueil
          versionAccueil="2.2.0"
          fermerVersionAccueil={() => {
            fermee = true;
          }}
        />
      </ContexteCoquille.Provider>,
    );
    expect(screen.getByTestId('total').textContent).toBe('10');
    expect(within(screen.getByRole('region', { name: 'Modules intégrés' })).getByText('5')).toBeTruthy();
    const acces = screen.getByRole('heading', { name: 'Accès rapide aux cinq modules' }).parentElement!;
    expect(
      within(acces)
        .getAllByLabelText(/enregistrement\(s\)$/)
        .map((b) => b.textContent),
    ).toEqual(['4', '3', '0', '2', '1']);
    fireEvent.click(within(acces).getByRole('button', { name: /^Clients et répertoire/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Guide interactif' }));
    fireEvent.click(screen.getByRole('button', { name: 'Lire le journal des mises à jour' }));
    expect(ouverts).toEqual(['module:module2', 'ecran:aide', 'ecran:mises_a_jour']);
    expect(fermee).toBe(true);
  });
});
