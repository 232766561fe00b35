! Development-time reference for the simplex and scan tests: an independent
! straight transcription of the search in Fortran, whose console output for
! a set of known functions is committed as the expected tables under
! ../data/. Regenerate with ./generate.sh (needs gfortran); the tests
! themselves need no Fortran compiler.
module funcs
  implicit none
  integer :: which = 0
contains
  subroutine fun(v, x, n, iprint)
    integer, intent(in) :: n, iprint
    real(8), intent(in) :: x(n)
    real(8), intent(out) :: v
    integer :: k
    select case (which)
    case (1)   ! one variable, smooth
      v = (x(1) - 1.3d0)**2 + 0.5d0
    case (2)   ! two variables, far start (iteration limit, restarts)
      v = (x(1) - 5d0)**2 + 2d0*(x(2) + 3d0)**2
    case (3)   ! curved valley
      v = 100d0*(x(2) - x(1)**2)**2 + (1d0 - x(1))**2
    case (4)   ! 27 variables, starting at the minimum of a shallow bowl
      v = 0
      do k = 4, n
        v = v + ((x(k) - 0.05d0*k)*(1d0 + 0.01d0*k))**2
      end do
      v = 1d0 + 1d-6*(v + (x(1) - 150.25d0)**2 + (x(2) + 0.5d0)**2 + (x(3) + 123.456d0)**2)
    case (5)   ! flat
      v = 0.75d0
    case (6)   ! terraces: many equal values
      v = floor(4d0*abs(x(1) - 0.7d0)) + 0.5d0*floor(4d0*abs(x(2) + 0.3d0)) &
          + 0.25d0*floor(2d0*abs(x(3) - 0.2d0))
    case (7)   ! expansion accepted
      v = (x(1) + 1d0)**2
    case (8)   ! expansion beats the best but not the reflection
      v = (x(1) + 0.25d0)**2
    case (9)   ! shrink
      if (abs(x(1)) <= 0.05d0) then
        v = abs(x(1))
      else
        v = 10d0 - abs(x(1))
      end if
    case (10)  ! reflection equal to the next-worst vertex
      v = 10d0*abs(x(1)) + 20d0*max(x(2), 0d0)
    case (11)  ! reflection equal to the best vertex
      v = max(1d0, 1d0 + 5d0*x(1))
    case default
      v = 0
    end select
    if (iprint > 0) write(*, '(a,i3,f15.7)') 'afun=', iprint, v
  end subroutine fun
end module funcs

module simplex
  use funcs
  implicit none
contains
  subroutine amoeba(p, y, ndim, ndi1, itmax, ptol, ftol, ygain, pr, prr, pbar)
    integer :: ndim, ndi1, itmax
    real(8) :: p(ndim, ndim+1), y(ndim+1), ptol, ftol, ygain
    real(8) :: pr(ndim), prr(ndim), pbar(ndim)
    integer :: iter, ilo, ihi, inhi, kmax, nevals, ilast, i, k, ns, mpts
    real(8) :: ystart, dyrel, dpmax, ypr, yprr, s
    integer :: kk(25)
    logical :: done
    mpts = ndim + 1
    ns = min(ndim, 25)
    kmax = 0
    ilo = 1
    ihi = 1
    inhi = 1
    dyrel = 0
    dpmax = 0
    write(*, '(a,3i3,i7,1p,3e12.2)') 'zizava start', ndim, ndi1, ndim, itmax, ptol, ftol, ygain
    iter = 0
    call fun(y(1), p(:,1), ndim, 1)
    cycle: do
      ystart = y(1)
      write(*, '(f10.6,(t11,30f6.2))') y(1), (mod(p(k,1), 100d0), k = 1, ns)
      do i = 2, mpts
        p(:,i) = p(:,1)
        p(i-1,i) = p(i-1,i) + 0.2d0
        call fun(y(i), p(:,i), ndim, 0)
        write(*, '(f10.6,(t11,30f6.2))') y(i), (mod(p(k,i), 100d0), k = 1, ns)
      end do
      do k = 1, 25
        kk(k) = k
      end do
      write(*, '(12x,a,30i6)') 'hi lo km  dp max  dy rel    y ihi      y ilo    k=1', (kk(k), k = 2, ns)
      nevals = 1
      ilast = 1
      steps: do
        ilo = 1
        if (y(1) > y(2)) then
          ihi = 1
          inhi = 2
        else
          ihi = 2
          inhi = 1
        end if
        do i = 1, mpts
          if (y(i) < y(ilo)) ilo = i
          if (y(i) > y(ihi)) then
            inhi = ihi
            ihi = i
          else if (y(i) > y(inhi) .and. i /= ihi) then
            inhi = i
          end if
        end do
        if (y(ihi) == y(ilo)) then
          dyrel = 0
        else
          dyrel = 2d0*abs(y(ihi) - y(ilo))/(abs(y(ihi)) + abs(y(ilo)))
        end if
        dpmax = 0
        do k = 1, ndim
          if (abs(p(k,ihi) - p(k,ilo)) > dpmax) then
            dpmax = abs(p(k,ihi) - p(k,ilo))
            kmax = k
          end if
        end do
        if (ilo /= ilast) then
          write(*, '(a,i2,i5,3i3,f8.4,f9.5,f10.6,f11.7,(30f6.2))') 'VOXA', nevals, iter, ihi, ilo, &
            kmax, dpmax, dyrel, y(ihi), y(ilo), (mod(p(k,ilo), 100d0), k = 1, ns)
          ilast = ilo
        else
          write(*, '(a,i2,i5,3i3,f8.4,f9.5,f10.6,f11.7,(30f6.2))') 'voxa', nevals, iter, ihi, ilo, &
            kmax, dpmax, dyrel, y(ihi), y(ilo), (mod(p(k,ihi), 100d0), k = 1, ns)
        end if
        nevals = 0
        done = dyrel < ftol .or. dpmax < ptol
        if (iter == itmax) then
          write(*, *) 'Warning: Zizava exceeding maximum iterations', ' (not converged)', iter
          done = .true.
        end if
        if (done) exit steps
        iter = iter + 1
        do k = 1, ndim
          s = 0
          do i = 1, mpts
            if (i /= ihi) s = s + p(k,i)
          end do
          pbar(k) = s/ndim
        end do
        pr = 2d0*pbar - p(:,ihi)
        call fun(ypr, pr, ndim, 0)
        nevals = 1
        if (ypr <= y(ilo)) then
          prr = 2d0*pr - pbar
          call fun(yprr, prr, ndim, 0)
          nevals = 2
          if (yprr < y(ilo)) then
            if (yprr <= ypr) then
              p(:,ihi) = prr
              y(ihi) = yprr
            else
              p(:,ihi) = pr
              y(ihi) = ypr
              nevals = -2
            end if
          else
            p(:,ihi) = pr
            y(ihi) = ypr
          end if
        else if (ypr >= y(inhi)) then
          if (ypr < y(ihi)) then
            p(:,ihi) = pr
            y(ihi) = ypr
          end if
          prr = 0.5d0*pbar + 0.5d0*p(:,ihi)
          call fun(yprr, prr, ndim, 0)
          nevals = 2
          if (yprr < y(ihi)) then
            p(:,ihi) = prr
            y(ihi) = yprr
          else
            do i = 1, mpts
              if (i /= ilo) then
                p(:,i) = 0.5d0*(p(:,ilo) + p(:,i))
                call fun(y(i), p(:,i), ndim, 0)
                nevals = nevals + 1
              end if
            end do
          end if
        else
          p(:,ihi) = pr
          y(ihi) = ypr
        end if
      end do steps
      call fun(y(ilo), p(:,ilo), ndim, 2)
      if (dyrel < ftol) write(*, '(a,t30,f8.4,f9.5,f11.7)') 'converged Rel function value', dpmax, dyrel, y(ilo)
      if (dpmax < ptol) write(*, '(a,t30,f8.4,f9.5,f11.7)') 'converged Parameters', dpmax, dyrel, y(ilo)
      y(1) = y(ilo)
      p(:,1) = p(:,ilo)
      if (y(1) < ystart - ygain) cycle cycle
      write(*, '(a,t30,f8.4,f9.5,2f11.7)') 'converged function value', dpmax, dyrel, y(1), ystart
      return
    end do cycle
  end subroutine amoeba
end module simplex

program simplex_ref
  use funcs
  use simplex
  implicit none
  character(len=32) :: arg
  integer :: ndim, itmax, k
  real(8), allocatable :: p(:,:), y(:), pr(:), prr(:), pbar(:)
  real(8) :: ptol, ftol, ygain
  open(6, round='compatible')
  call get_command_argument(1, arg)
  read(arg, *) which
  call get_command_argument(2, arg)
  read(arg, *) ndim
  call get_command_argument(3, arg)
  read(arg, *) itmax
  ptol = real(5e-4, 8)
  ftol = real(3e-5, 8)
  ygain = 0.0003d0
  allocate(p(ndim, ndim+1), y(ndim+1), pr(ndim), prr(ndim), pbar(ndim))
  p = 0
  select case (which)
  case (2)
    p(:,1) = 0
  case (3)
    p(1,1) = -1.2d0
    p(2,1) = 1d0
  case (4)
    do k = 1, ndim
      p(k,1) = 0.05d0*k
    end do
    p(1,1) = 150.25d0
    p(2,1) = -0.5d0
    p(3,1) = -123.456d0
  end select
  call amoeba(p, y, ndim, ndim+1, itmax, ptol, ftol, ygain, pr, prr, pbar)
end program simplex_ref
