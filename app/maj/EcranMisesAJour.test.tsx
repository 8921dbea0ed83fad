// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ContexteCoquille } from '../coquille/contexte';
import { coquilleFactice } from '../coquille/test-outils';
import { EcranMisesAJour, GARANTIE, STATUT_VERIFICATION } from './EcranMisesAJour';
import { installerMiseAJour, type ProgressionMaj, type ResultatInstallation } from './installation';
import { CLE_DERNIERE_VERIFICATION } from './rappel';
import { MSG_HORS_LIGNE, msgDisponible, verifierMiseAJour, type ResultatVerificationMaj } from './verification';

vi.mock('./verification', async (original) => ({
  ...(await original<typeof import('./verification')>()),
  verifierMiseAJour: vi.fn(),
}));
vi.mock('./installation', async (original) => ({
  ...(await original<typeof import('./installation')>()),
  installerMiseAJour: vi.fn(),
}));

const manifeste = {
  ok: true,
  latest_version: '2.3.0',
  sha256_binaire: 'ABCDEF0123456789' + 'a'.repeat(48),
  size_bytes: 52_428_800,
};
const disponible: ResultatVerificationMaj = {
  ok: true,
  miseAJourDisponible: true,
  versionActuelle: '2.2.0',
  derniereVersion: '2.3.0',
  manifeste,
  message: msgDisponible('2.3.0'),
};

function afficher(definirRappelMaj = vi.fn()) {
  render(
    <ContexteCoquille.Provider value={coquilleFactice({ utilisateur: 'awa', rappelMaj: true, definirRappelMaj })}>
      <EcranMisesAJour nouveautes={<p>Journal des nouveautés</p>} />
    </ContexteCoquille.Provider>,
  );
  return definirRappelMaj;
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  vi.mocked(verifierMiseAJour).mockReset();
  vi.mocked(installerMiseAJour).mockReset();
});

describe('updates screen', () => {
  it('shows the installed version, the guarantee and the news slot', () => {
    afficher();
    expect(screen.getByText('Version installée : 2.2.0 · 100 % hors ligne par défaut')).toBeTruthy();
    expect(screen.getByText(GARANTIE)).toBeTruthy();
    expect(screen.getByText('Journal des nouveautés')).toBeTruthy();
  });

  it('checks on request, clears the reminder and offers the verified version', async () => {
    let finir: (r: ResultatVerificationMaj) => void = () => {};
    vi.mocked(verifierMiseAJour).mockImplementation(
      () =>
        new Promise((ok) => {
          finir = (r) => {
            localStorage.setItem(CLE_DERNIERE_VERIFICATION, String(Date.UTC(2026, 11, 2, 12)));
            ok(r);
          };
        }),
    );
    const rappel = afficher();
    fireEvent.click(screen.getByRole('button', { name: 'Vérifier les mises à jour' }));
    expect(screen.getByRole('status').textContent).toBe(STATUT_VERIFICATION);
    const bouton = screen.getByRole('button', { name: 'Vérification…' }) as HTMLButtonElement;
    expect(bouton.disabled).toBe(true);
    fireEvent.click(bouton);
    finir(disponible);
    await screen.findByRole('heading', { name: 'Nouvelle version 2.3.0 prête à installer' });
    expect(verifierMiseAJour).toHaveBeenCalledTimes(1);
    expect(rappel).toHaveBeenCalledWith(false);
    expect(screen.getByRole('status').textContent).toBe(msgDisponible('2.3.0'));
    expect(screen.getByText('Empreinte vérifiée : abcdef0123456789… · Taille : 50,0 Mo')).toBeTruthy();
    expect(screen.getByText('Version installée : 2.2.0 · Dernière vérification : 02/12/2026')).toBeTruthy();
  });

  it('shows a failed check as an error whose retry checks again', async () => {
    vi.mocked(verifierMiseAJour).mockResolvedValue({
      ...disponible,
      ok: false,
      manifeste: undefined,
      message: MSG_HORS_LIGNE,
    });
    afficher();
    fireEvent.click(screen.getByRole('button', { name: 'Vérifier les mises à jour' }));
    expect((await screen.findByRole('alert')).textContent).toContain(MSG_HORS_LIGNE);
    expect(screen.queryByRole('status')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Réessayer' }));
    await waitFor(() => expect(verifierMiseAJour).toHaveBeenCalledTimes(2));
  });

  it('installs with its progress, and a retry after a failure installs again', async () => {
    vi.mocked(verifierMiseAJour).mockResolvedValue(disponible);
    let suivre: (p: ProgressionMaj) => void = () => {};
    let finir: (r: ResultatInstallation) => void = () => {};
    vi.mocked(installerMiseAJour).mockImplementation(
      (_m, _u, progression) =>
        new Promise((ok) => {
          suivre = progression;
          finir = ok;
        }),
    );
    afficher();
    fireEvent.click(screen.getByRole('button', { name: 'Vérifier les mises à jour' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Télécharger et installer v2.3.0' }));
    expect(installerMiseAJour).toHaveBeenCalledWith(manifeste, 'awa', expect.any(Function));
    expect((screen.getByRole('button', { name: 'Téléchargement sécurisé…' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Vérifier les mises à jour' }) as HTMLButtonElement).disabled).toBe(
      true,
    );
    suivre({ pourcentage: 40, etape: 'Téléchargement : 20,00 Mo / 50,00 Mo', recus: 20_971_520, total: 52_428_800 });
    await screen.findByText('40 % (20,00 Mo / 50,00 Mo)');
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('40');
    suivre({ pourcentage: 0, etape: 'Sauvegarde' });
    await screen.findByText('0 %');
    expect((screen.getByRole('progressbar').firstChild as HTMLElement).style.width).toBe('2%');
    finir({ ok: false, message: 'Téléchargement interrompu. Appuyez sur Réessayer.' });
    expect((await screen.findByRole('alert')).textContent).toContain('Téléchargement interrompu.');
    expect(screen.queryByRole('progressbar')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Réessayer' }));
    await waitFor(() => expect(installerMiseAJour).toHaveBeenCalledTimes(2));
    finir({ ok: true, message: 'Installeur Windows vérifié et lancé.' });
    expect((await screen.findByRole('status')).textContent).toBe('Installeur Windows vérifié et lancé.');
  });
});
