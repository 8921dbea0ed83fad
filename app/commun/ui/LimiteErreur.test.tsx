// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LimiteErreur, MSG_ECRAN_EN_ERREUR } from './LimiteErreur';

afterEach(cleanup);

let casse = true;
function Ecran({ nom }: { nom: string }) {
  if (casse) throw new TypeError('Cannot convert object to primitive value');
  return <p>{nom}</p>;
}

describe('LimiteErreur', () => {
  it('shows a short French message and a way back instead of a blank page, then draws again', () => {
    casse = true;
    const erreurs = vi.spyOn(console, 'error').mockImplementation(() => {});
    const retour = vi.fn();
    const surErreur = vi.fn();
    const { rerender } = render(
      <LimiteErreur cle="module" retourAccueil={retour} surErreur={surErreur}>
        <Ecran nom="Ventes" />
      </LimiteErreur>,
    );
    expect(screen.getByRole('alert').textContent).toContain(MSG_ECRAN_EN_ERREUR);
    expect(surErreur).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Tableau de bord' }));
    expect(retour).toHaveBeenCalledTimes(1);

    // Another screen is drawn afresh.
    casse = false;
    rerender(
      <LimiteErreur cle="accueil" retourAccueil={retour}>
        <Ecran nom="Accueil" />
      </LimiteErreur>,
    );
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText('Accueil')).toBeTruthy();

    // "Réessayer" draws the same screen again.
    casse = true;
    rerender(
      <LimiteErreur cle="module" retourAccueil={retour}>
        <Ecran nom="Ventes" />
      </LimiteErreur>,
    );
    expect(screen.getByRole('alert')).toBeTruthy();
    casse = false;
    fireEvent.click(screen.getByRole('button', { name: 'Réessayer' }));
    expect(screen.getByText('Ventes')).toBeTruthy();
    erreurs.mockRestore();
  });
});
